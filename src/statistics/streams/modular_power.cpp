/*
 * Computes a^e modulo any m, 2^31 - 1 or 2^59, by handing the shared power() a different modular
 * product each time.
 */
#include <qox/random.h>

#include "statistics/streams/multiplicative.hpp"

using namespace qox::rng;

uint32_t __rudiPowMod(uint32_t a, uint64_t e, uint32_t m) { return power(a, e, TimesModulo{m}); }
uint32_t __rudiPowMod2P31M1(uint32_t a, uint64_t e) { return power(a, e, kTimesModulo2P31M1); }
uint64_t __rudiPowMod2P59(uint64_t a, uint64_t e) { return power(a, e, times_modulo_2p59); }
