/*
 * Yes-or-no answers about the processor's instructions, two of them read from CPUID on every call.
 */
#include <cpuid.h>

#include <qox/random.h>

#include "common/core_services.hpp"

namespace {

// The mask must belong to ECX of leaf 1, since no other register is tested.
bool has_basic_feature(unsigned ecx_bit) {
  constexpr unsigned kFeatureLeaf = 1;
  unsigned eax, ebx, ecx, edx;
  __cpuid(kFeatureLeaf, eax, ebx, ecx, edx);
  return (ecx & ecx_bit) != 0;
}

}  // namespace

int __rudCPUisRDRAND() { return has_basic_feature(bit_RDRND); }
int __rudCPUisAES() { return has_basic_feature(bit_AES); }
int __rudCPUisVAES() { return qox_serv_cpuisfyq(); }
