// The registry rows of the built-in generators.
#pragma once

#include <qox/random.h>

namespace qox::rng::rows {

// Pastes the name into four function names: ARS5 gives __rudBRngARS5InitStream, __rudsBRngARS5,
// __ruddBRngARS5 and __rudiBRngARS5. They fill the end of a row by position, so their order must
// follow the fields of RudBrngProperties.
#define QOX_ROW_FUNCTIONS(Name) \
  __rudBRng##Name##InitStream, __rudsBRng##Name, __ruddBRng##Name, __rudiBRng##Name

using Row = RudBrngProperties;

// Record bytes, seed words, whether zero occurs, bytes and significant bits of an output.
inline constexpr Row kMCG31M1{24, 1, 0, 4, 31, QOX_ROW_FUNCTIONS(MCG31M1)};
inline constexpr Row kR250{1024, 252, 1, 4, 32, QOX_ROW_FUNCTIONS(R250)};
inline constexpr Row kMRG32K3A{40, 6, 1, 4, 32, QOX_ROW_FUNCTIONS(MRG32K3A)};
// 59 significant bits do not fit into four bytes, so an output takes eight.
inline constexpr Row kMCG59{32, 1, 0, 8, 59, QOX_ROW_FUNCTIONS(MCG59)};
inline constexpr Row kWH{48, 4, 1, 16, 24, QOX_ROW_FUNCTIONS(WH)};
inline constexpr Row kSobol{11712, 2604, 0, 4, 32, QOX_ROW_FUNCTIONS(Sobol)};
inline constexpr Row kNiederr{84288, 10498, 0, 4, 32, QOX_ROW_FUNCTIONS(Niederr)};
inline constexpr Row kMT19937{2520, 625, 1, 4, 32, QOX_ROW_FUNCTIONS(MT19937)};
inline constexpr Row kMT2203{312, 70, 1, 4, 32, QOX_ROW_FUNCTIONS(MT2203)};
// The abstract records differ in size by the caller's range they hold: none for words gives 48
// bytes, two floats 56, two doubles 64. A change to the fields of AbstractStream must be carried
// over to these rows.
inline constexpr Row kiAbstract{48, 0, 1, 4, 32, QOX_ROW_FUNCTIONS(iAbstract)};
inline constexpr Row kdAbstract{64, 0, 1, 4, 32, QOX_ROW_FUNCTIONS(dAbstract)};
inline constexpr Row ksAbstract{56, 0, 1, 4, 32, QOX_ROW_FUNCTIONS(sAbstract)};
inline constexpr Row kSFMT19937{2536, 625, 1, 4, 32, QOX_ROW_FUNCTIONS(SFMT19937)};
inline constexpr Row kTRNG{24, 1, 1, 4, 32, QOX_ROW_FUNCTIONS(TRNG)};
inline constexpr Row kARS5{72, 8, 1, 4, 32, QOX_ROW_FUNCTIONS(ARS5)};
inline constexpr Row kPHILOX4X32X10{64, 8, 1, 4, 32, QOX_ROW_FUNCTIONS(PHILOX4X32X10)};

#undef QOX_ROW_FUNCTIONS

}  // namespace qox::rng::rows
