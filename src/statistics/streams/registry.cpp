#include "statistics/streams/registry.hpp"

#include "statistics/streams/builtin_rows.hpp"

using namespace qox::rng;
using namespace qox::rng::rows;

constinit RudBrngProperties __RegBrngsNew[QOX_RNG_REGISTRY_ROWS] = {
    kMCG31M1, kR250,      kMRG32K3A,  kMCG59,     kWH,        kSobol, kNiederr, kMT19937,
    kMT2203,  kiAbstract, kdAbstract, ksAbstract, kSFMT19937, kTRNG,  kARS5,    kPHILOX4X32X10};

// The older numbering has a row for each of the 273 = 3 * 7 * 13 members of WH.
#define TIMES_3(x) x, x, x
#define TIMES_7(x) TIMES_3(x), TIMES_3(x), x
#define TIMES_21(x) TIMES_7(x), TIMES_7(x), TIMES_7(x)
#define TIMES_91(x) TIMES_21(x), TIMES_21(x), TIMES_21(x), TIMES_21(x), TIMES_7(x)
constinit RudBrngProperties __RegBrngs[QOX_RNG_REGISTRY_ROWS] = {
    kMCG31M1, kR250, kMRG32K3A, kMCG59, TIMES_91(kWH), TIMES_91(kWH), TIMES_91(kWH), kSobol, kNiederr};

namespace {

constexpr int kBuiltinRows = 16;
constinit int rows_in_use = kBuiltinRows;

int member_count(int row) {
  switch (id_of_row(row)) {
    case QOX_BRNG_WH: return QOX_RNG_WH_MEMBERS;
    case QOX_BRNG_MT2203: return QOX_RNG_MT2203_MEMBERS;
    default: return 1;
  }
}

int check_new_row(const RudBrngProperties& row) {
  if (row.StateSize < static_cast<int>(sizeof(RudStreamState))) return QOX_RNG_ERROR_BAD_STATE_SIZE;
  if (row.WordBytes != 4 && row.WordBytes != 8 && row.WordBytes != 16) return QOX_RNG_ERROR_BAD_WORD_BYTES;
  if (row.SeedWords < 1) return QOX_RNG_ERROR_BAD_SEED_WORDS;
  if (row.SignificantBits < 1) return QOX_RNG_ERROR_BAD_SIGNIFICANT_BITS;
  if (!row.InitStream || !row.sGenerate || !row.dGenerate || !row.iGenerate)
    return QOX_RNG_ERROR_NULL_POINTER;
  return QOX_RNG_OK;
}

}  // namespace

RudBrngProperties* __rudGetBrngBaseOffset(uint32_t brng, int* row, int* offset) {
  const GeneratorPlace place = place_of(brng);
  *row = place.row;
  *offset = place.member;
  return place.table;
}

int __rudIsBrngValid(const RudBrngProperties* table, int row, int offset) {
  const bool is_old = table == __RegBrngs && static_cast<uint32_t>(row) <= kOldNiederreiterId;
  const bool is_current =
      table == __RegBrngsNew && row >= 0 && row < rows_in_use && offset >= 0 && offset < member_count(row);
  return is_old || is_current ? QOX_RNG_OK : QOX_RNG_ERROR_INVALID_GENERATOR;
}

int __rudGetBrngProperties(uint32_t brng, RudBrngProperties* properties) {
  if (!is_valid_id(brng)) return QOX_RNG_ERROR_INVALID_GENERATOR;
  *properties = properties_of(brng);
  return QOX_RNG_OK;
}

int __rudRegisterBrng(const RudBrngProperties* properties) {
  if (const int status = check_new_row(*properties); status < 0) return status;
  if (rows_in_use == QOX_RNG_REGISTRY_ROWS) return QOX_RNG_ERROR_NO_MEMORY;
  __RegBrngsNew[rows_in_use] = *properties;
  return static_cast<int>(id_of_row(rows_in_use++));
}

int __rudGetNumRegBrngs() { return rows_in_use; }
