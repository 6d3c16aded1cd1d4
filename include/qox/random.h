/* Random streams and the basic generators behind them. docs/random.md is the guide.
 *
 * A stream is used by one thread at a time; different streams are independent. Unless said
 * otherwise, a function returns QOX_RNG_OK or a negative RudStatus and does not test its pointers. */
#ifndef QOX_RANDOM_H
#define QOX_RANDOM_H

#include <stdint.h>

#include <qox/api.h>
#include <qox/random/distributions.h>

QOX_BEGIN_API

/* ---- Statuses and ids ---- */

enum RudStatus {
  QOX_RNG_OK = 0,
  QOX_RNG_ERROR_BAD_METHOD = -2,
  QOX_RNG_ERROR_BAD_ARGUMENT = -3,
  QOX_RNG_ERROR_NO_MEMORY = -4,
  QOX_RNG_ERROR_NULL_POINTER = -5,
  QOX_RNG_ERROR_INVALID_GENERATOR = -1000,
  QOX_RNG_ERROR_NO_LEAPFROG = -1002,
  QOX_RNG_ERROR_NO_SKIP_AHEAD = -1003,
  QOX_RNG_ERROR_NO_SKIP_AHEAD_EX = -1004,
  QOX_RNG_ERROR_BAD_STATE_SIZE = -1008,
  QOX_RNG_ERROR_BAD_WORD_BYTES = -1009,
  QOX_RNG_ERROR_BAD_SEED_WORDS = -1010,
  QOX_RNG_ERROR_BAD_SIGNIFICANT_BITS = -1011,
  QOX_RNG_ERROR_SEQUENCE_EXHAUSTED = -1012,
  QOX_RNG_ERROR_BAD_STREAM_COUNT = -1013,
  QOX_RNG_ERROR_NO_UNIFORM_WORDS = -1014,
  QOX_RNG_ERROR_FILE_CLOSE = -1100,
  QOX_RNG_ERROR_FILE_OPEN = -1101,
  QOX_RNG_ERROR_FILE_WRITE = -1102,
  QOX_RNG_ERROR_FILE_READ = -1103,
  QOX_RNG_ERROR_FILE_FORMAT = -1110,
  QOX_RNG_ERROR_FILE_VERSION = -1111,
  QOX_RNG_ERROR_BAD_REFILL = -1120,
  QOX_RNG_ERROR_EMPTY_REFILL = -1121,
  QOX_RNG_ERROR_WRONG_OUTPUT_TYPE = -1122,
  QOX_RNG_ERROR_NO_RDRAND = -1130,
  QOX_RNG_ERROR_RDRAND_FAILED = -1131,
  QOX_RNG_ERROR_NO_AES = -1140,
  QOX_RNG_ERROR_BAD_PROBABILITIES = -1150,
  QOX_RNG_ERROR_MEMORY_FORMAT = -1200,
  QOX_RNG_ERROR_NO_SHARED_ENTRY = -3000,
  QOX_RNG_ERROR_SHARED_TABLE_FULL = -3001
};

/* Member k of a family has the family's id plus k. An older numbering is accepted too: 0 MCG31,
 * 1 R250, 2 MRG32K3A, 3 MCG59, 4 to 276 WH, 277 SOBOL, 278 NIEDERREITER. */
enum RudBrngId {
  QOX_BRNG_MCG31 = 0x100000,
  QOX_BRNG_R250 = 0x200000,
  QOX_BRNG_MRG32K3A = 0x300000,
  QOX_BRNG_MCG59 = 0x400000,
  QOX_BRNG_WH = 0x500000,
  QOX_BRNG_SOBOL = 0x600000,
  QOX_BRNG_NIEDERREITER = 0x700000,
  QOX_BRNG_MT19937 = 0x800000,
  QOX_BRNG_MT2203 = 0x900000,
  QOX_BRNG_IABSTRACT = 0xA00000,
  QOX_BRNG_DABSTRACT = 0xB00000,
  QOX_BRNG_SABSTRACT = 0xC00000,
  QOX_BRNG_SFMT19937 = 0xD00000,
  QOX_BRNG_NONDETERM = 0xE00000,
  QOX_BRNG_ARS5 = 0xF00000,
  QOX_BRNG_PHILOX4X32X10 = 0x1000000
};

enum {
  QOX_RNG_WH_MEMBERS = 273,
  QOX_RNG_MT2203_MEMBERS = 6024,
  QOX_RNG_REGISTRY_ROWS = 512,
  /* As the stream count of a leapfrog: select one component of a quasi-random stream. */
  QOX_RNG_LEAPFROG_COMPONENT = 0x7FFFFFFF
};

/* ---- Streams ---- */

/* A numbered block of data hung on a stream, which copies, saves and frees it with itself. */
typedef struct RudChunk {
  uint32_t id;
  uint32_t size; /* in bytes */
  void* data;
  struct RudChunk* next;
  uint64_t entry_id[2]; /* the key of shared data; both words zero for private data */
} RudChunk;

/* The head of every stream record. The generator's state follows it. */
typedef struct RudStreamState {
  uint32_t brng;
  uint32_t marker; /* always 1 */
  RudChunk* chunks;
} RudStreamState;

/* Creates a stream of generator `brng`, seeded with n words. When the seeding itself fails, the
 * stream exists all the same and is fit only to be deleted. */
int __rudNewStreamEx(RudStreamState** stream, int brng, int n, const uint32_t* params);

/* Creates an independent copy. If its chunks cannot be copied, it must still be deleted. */
int __rudCopyStream(RudStreamState** copy, const RudStreamState* source);

/* Makes `destination` continue as `source` would, copying the state unchecked. Streams of different
 * generators give QOX_RNG_ERROR_INVALID_GENERATOR, and nothing changes. Each member of a family is a
 * generator of its own; an id of the older numbering and its current id name the same one. */
int __rudCopyStreamState(RudStreamState* destination, const RudStreamState* source);

/* Frees the stream and sets the handle to null. */
int __rudDeleteStream(RudStreamState** stream);

/* The id that the stream was created with. */
uint32_t __rudGetStreamStateBrng(const RudStreamState* stream);

/* Makes the stream yield numbers k, k + nstreams, k + 2 nstreams, ... of its present sequence. */
int __rudLeapfrogStream(RudStreamState* stream, uint32_t k, int nstreams);

/* Passes over nskip numbers. A skip that fails leaves the stream as it was. */
int __rudSkipAheadStream(RudStreamState* stream, uint64_t nskip);

/* The same for a count of n words, least significant first. */
int __rudSkipAheadStreamEx(RudStreamState* stream, int n, const uint64_t* nskip);

/* ---- Saved streams ----
 *
 * A file name is `name_length` bytes, or zero-terminated if the length is negative. After a failed
 * load the handle is null. Abstract streams can be neither saved nor loaded. A stream that cannot run, such
 * as a quasi-random one whose set-up stopped, is not saved either: QOX_RNG_ERROR_BAD_ARGUMENT, with nothing
 * written and no file opened. */

int __rudSaveStreamF(const RudStreamState* stream, const char* name, int name_length);
int __rudLoadStreamF(RudStreamState** stream, const char* name, int name_length);

/* The bytes that the saved stream takes. */
int __rudGetStreamSize(const RudStreamState* stream);

/* `memory` must have room for __rudGetStreamSize bytes. */
int __rudSaveStreamM(const RudStreamState* stream, void* memory);

/* The image's layout is checked, and that its state keeps the generator within its arrays; nothing else
 * of the state is, so a changed state may load and give numbers outside the interval asked for. No length
 * is known: the caller must see to it that `memory` holds every byte that the image's header and chunk
 * records announce. */
int __rudLoadStreamM(RudStreamState** stream, const void* memory);

/* ---- Abstract streams: numbers from the caller's own source ---- */

/* Writes between 1 and *maximum numbers, and no more than *size, to the ring `buffer` of *size entries,
 * from entry *index on, and returns how many. The request in hand needs *minimum more. It may lower *size
 * and *maximum, either or both, for the rest of the request; numbers that run past the end of a shrunk
 * ring are not served. */
typedef int (*RudAbstractStreamCallback)(RudStreamState* stream, int* size, void* buffer, int* minimum,
                                         int* maximum, int* index);

/* The stream serves only the type of its buffer of n entries, which stays the caller's. Real
 * numbers in the buffer lie in [a, b). */
int __rudiNewAbstractStream(RudStreamState** stream, int n, uint32_t* buffer,
                            RudAbstractStreamCallback callback);
int __rudsNewAbstractStream(RudStreamState** stream, int n, float* buffer, float a, float b,
                            RudAbstractStreamCallback callback);
int __ruddNewAbstractStream(RudStreamState** stream, int n, double* buffer, double a, double b,
                            RudAbstractStreamCallback callback);

/* ---- The registry of basic generators ---- */

enum RudInitMethod {
  QOX_RNG_INIT_SEED = 0,         /* params: n seed words */
  QOX_RNG_INIT_LEAPFROG = 1,     /* params: k; n is the number of streams */
  QOX_RNG_INIT_SKIP_AHEAD = 2,   /* params: a 64-bit count; n is 2 */
  QOX_RNG_INIT_SKIP_AHEAD_EX = 3 /* params: a count of n 64-bit words */
};

/* Seeds or repositions a stream by a RudInitMethod. An abstract stream's row takes seed words for
 * addresses: only its constructor may seed it. */
typedef int RudInitStream(int method, RudStreamState* stream, int n, const uint32_t* params);
/* Write the next n numbers, scaled into [a, b]: b only by rounding. */
typedef int RudFloatOutput(RudStreamState* stream, int n, float* r, float a, float b);
typedef int RudDoubleOutput(RudStreamState* stream, int n, double* r, double a, double b);
/* Writes the next n numbers unscaled, WordBytes bytes each. */
typedef int RudIntegerOutput(RudStreamState* stream, int n, uint32_t* r);

typedef struct RudBrngProperties {
  int32_t StateSize;       /* bytes of a stream record, its RudStreamState included */
  int32_t SeedWords;       /* 32-bit words that seeding can use */
  int32_t HasZero;         /* whether the output can be zero */
  int32_t WordBytes;       /* bytes of one integer output: 4, 8 or 16 */
  int32_t SignificantBits; /* of one integer output word */
  RudInitStream* InitStream;
  RudFloatOutput* sGenerate;
  RudDoubleOutput* dGenerate;
  RudIntegerOutput* iGenerate;
} RudBrngProperties;

/* The rows of the current and of the older numbering. */
extern RudBrngProperties __RegBrngsNew[QOX_RNG_REGISTRY_ROWS];
extern RudBrngProperties __RegBrngs[QOX_RNG_REGISTRY_ROWS];

/* Adds a generator for the life of the process and returns its id, or a negative status. Refused are a
 * record of fewer than 16 bytes, words of other than 4, 8 or 16 bytes, no seed words, fewer than 1
 * significant bit and a missing function. There is no lock: no other thread may use any stream meanwhile. */
int __rudRegisterBrng(const RudBrngProperties* properties);

/* The number of generators, the 16 built-in ones included. */
int __rudGetNumRegBrngs(void);

/* Copies out the row of a generator. */
int __rudGetBrngProperties(uint32_t brng, RudBrngProperties* properties);

/* Splits an id, unchecked, into its table (the result), its row and its member number. */
RudBrngProperties* __rudGetBrngBaseOffset(uint32_t brng, int* row, int* offset);

/* QOX_RNG_OK if such a triple names a generator. */
int __rudIsBrngValid(const RudBrngProperties* table, int row, int offset);

/* Creates an unseeded stream, its state all zero, for an id that has been split as above. */
int __rudAllocateStream(RudStreamState** stream, const RudBrngProperties* table, uint32_t brng, int row,
                        int offset);

/* ---- The rows' functions ---- */

/* x <- 1132489760 x mod (2^31 - 1). Leapfrog, skip-ahead. */
RudInitStream __rudBRngMCG31M1InitStream;
RudFloatOutput __rudsBRngMCG31M1;
RudDoubleOutput __ruddBRngMCG31M1;
RudIntegerOutput __rudiBRngMCG31M1;

/* The shift register x(k) = x(k - 250) xor x(k - 147). 250 seed words are its state as they stand, so
 * all zero gives zeros for ever. */
RudInitStream __rudBRngR250InitStream;
RudFloatOutput __rudsBRngR250;
RudDoubleOutput __ruddBRngR250;
RudIntegerOutput __rudiBRngR250;

/* L'Ecuyer's combined multiple recursive generator. Both skip-aheads. */
RudInitStream __rudBRngMRG32K3AInitStream;
RudFloatOutput __rudsBRngMRG32K3A;
RudDoubleOutput __ruddBRngMRG32K3A;
RudIntegerOutput __rudiBRngMRG32K3A;

/* x <- 13^13 x mod 2^59; an integer output is two words, low first. Leapfrog, skip-ahead. */
RudInitStream __rudBRngMCG59InitStream;
RudFloatOutput __rudsBRngMCG59;
RudDoubleOutput __ruddBRngMCG59;
RudIntegerOutput __rudiBRngMCG59;

/* The Wichmann-Hill family; an integer output is four words. Leapfrog, skip-ahead. */
RudInitStream __rudBRngWHInitStream;
RudFloatOutput __rudsBRngWH;
RudDoubleOutput __ruddBRngWH;
RudIntegerOutput __rudiBRngWH;

/* Sobol points, at most 2^32 - 2 of them; the first seed word is the dimension. Skip-ahead, choice of
 * one component. */
RudInitStream __rudBRngSobolInitStream;
RudFloatOutput __rudsBRngSobol;
RudDoubleOutput __ruddBRngSobol;
RudIntegerOutput __rudiBRngSobol;

/* Niederreiter points in base 2, used as Sobol points are. */
RudInitStream __rudBRngNiederrInitStream;
RudFloatOutput __rudsBRngNiederr;
RudDoubleOutput __ruddBRngNiederr;
RudIntegerOutput __rudiBRngNiederr;

/* The Mersenne Twister. Skip-ahead. */
RudInitStream __rudBRngMT19937InitStream;
RudFloatOutput __rudsBRngMT19937;
RudDoubleOutput __ruddBRngMT19937;
RudIntegerOutput __rudiBRngMT19937;

/* The family of small Mersenne Twisters. */
RudInitStream __rudBRngMT2203InitStream;
RudFloatOutput __rudsBRngMT2203;
RudDoubleOutput __ruddBRngMT2203;
RudIntegerOutput __rudiBRngMT2203;

/* Abstract streams of words, doubles and floats; each refuses the other two outputs. */
RudInitStream __rudBRngiAbstractInitStream, __rudBRngdAbstractInitStream, __rudBRngsAbstractInitStream;
RudFloatOutput __rudsBRngiAbstract, __rudsBRngdAbstract, __rudsBRngsAbstract;
RudDoubleOutput __ruddBRngiAbstract, __ruddBRngdAbstract, __ruddBRngsAbstract;
RudIntegerOutput __rudiBRngiAbstract, __rudiBRngdAbstract, __rudiBRngsAbstract;

/* The SIMD-oriented Fast Mersenne Twister. Skip-ahead. */
RudInitStream __rudBRngSFMT19937InitStream;
RudFloatOutput __rudsBRngSFMT19937;
RudDoubleOutput __ruddBRngSFMT19937;
RudIntegerOutput __rudiBRngSFMT19937;

/* The processor's RDRAND; the second seed word limits the attempts per draw (default 10). */
RudInitStream __rudBRngTRNGInitStream;
RudFloatOutput __rudsBRngTRNG;
RudDoubleOutput __ruddBRngTRNG;
RudIntegerOutput __rudiBRngTRNG;

/* Five AES rounds on a counter; the seed is four words of key, then the counter. Both skips. */
RudInitStream __rudBRngARS5InitStream;
RudFloatOutput __rudsBRngARS5;
RudDoubleOutput __ruddBRngARS5;
RudIntegerOutput __rudiBRngARS5;

/* Ten Philox rounds on a counter; the seed is two words of key, then the counter. Both skips. */
RudInitStream __rudBRngPHILOX4X32X10InitStream;
RudFloatOutput __rudsBRngPHILOX4X32X10;
RudDoubleOutput __ruddBRngPHILOX4X32X10;
RudIntegerOutput __rudiBRngPHILOX4X32X10;

/* Non-zero if the processor has RDRAND, the AES instructions, or their vector forms. */
int __rudCPUisRDRAND(void);
int __rudCPUisAES(void);
int __rudCPUisVAES(void);

/* ---- Chunks and shared read-only data ---- */

/* Hangs `data`, a block from qox_serv_allocate, at the head of the stream's list, and takes it
 * over on success. With an entry id (which may be null), copies of the stream share the block. If
 * that id is in use already, the chunk shares its data instead and `data` stays the caller's. */
int __rudAddChunk(RudStreamState* stream, uint32_t id, const uint64_t* entry_id, void* data, uint32_t size);

/* The data of the first chunk with this id, or null. */
void* __rudSearchChunk(const RudStreamState* stream, uint32_t id);

int __rudGetNumChunks(const RudStreamState* stream);
void __rudDeleteChunksById(RudStreamState* stream, uint32_t id);
void __rudDeleteChunks(RudStreamState* stream);

/* Adds the source's chunks, in reverse order. A failure leaves the destination without any. */
int __rudCopyChunks(RudStreamState* destination, const RudStreamState* source);

/* An entry of the process-wide table of shared data, which has room for 128. */
typedef struct RudGlobRODataEntry {
  uint64_t entry_id[2];
  uint32_t references;
  uint32_t size; /* in bytes; 0 if not known */
  void* data;
} RudGlobRODataEntry;

/* Makes an entry id for `data` that is not in the table. */
int __rudGenerateNewGlobalRODataTableEntryId(uint64_t* entry_id, const void* data);

/* Looks an entry up. Its address holds only until some entry is removed. */
int __rudFindGlobRODataTableEntry(RudGlobRODataEntry** entry, const uint64_t* entry_id);

/* Appends an entry with one reference, without looking for an older one of that id. */
int __rudCreateGlobRODataTableEntry(RudGlobRODataEntry** entry, const uint64_t* entry_id, void* data);

/* Takes a reference and points the chunk at the entry's data; an absent id changes nothing. */
void __rudRegisterGlobRODataReference(RudChunk* chunk, const uint64_t* entry_id);

/* Drops a reference; the last one frees the data and removes the entry. */
void __rudUnregisterGlobRODataReference(const uint64_t* entry_id);

/* ---- The arithmetic of skipping ahead ---- */

/* a^e modulo m, 2^31 - 1 and 2^59. All give 1 for e = 0. */
uint32_t __rudiPowMod(uint32_t a, uint64_t e, uint32_t m);
uint32_t __rudiPowMod2P31M1(uint32_t a, uint64_t e);
uint64_t __rudiPowMod2P59(uint64_t a, uint64_t e);

/* Advances s, oldest value first, by e steps of s(k+3) = q[0] s(k+2) + q[1] s(k+1) + q[2] s(k)
 * modulo m. The array forms take a count of n words, least significant first. */
void __rudiVect3PowMod(uint32_t s[3], const uint32_t q[3], uint32_t m, uint64_t e);
int __rudiVect3PowArrayMod(uint32_t s[3], const uint32_t q[3], uint32_t m, int n, const uint64_t* e);

/* The same for the two components of MRG32k3a and counts below 2^192. `powers` is the component's
 * half of _rud_mrg32k3a_skipahead_table. */
void __rudiVect3PowArrayMod_M1(uint32_t s[3], int n, const uint64_t* e, const uint32_t* powers);
void __rudiVect3PowArrayMod_M2(uint32_t s[3], int n, const uint64_t* e, const uint32_t* powers);

/* r = x^n modulo the polynomial over GF(2) of degree `degree` whose terms have the ascending
 * exponents `terms`. Bit i of r is the coefficient of x^i; its nwords hold 2 * degree bits. A count of at
 * least the degree takes memory for the modulus. */
int __rudPolyRem(uint64_t n, int64_t degree, int nterms, const uint32_t* terms, int nwords, uint64_t* r);

/* Skips n numbers of a generator that is linear over GF(2), given its characteristic polynomial
 * as for __rudPolyRem and these operations on records of state_size bytes:
 *   zero, add, copy   the vector operations, with the destination first
 *   step              one step of the recurrence
 *   consume           takes *n from the numbers already generated and returns 0 if they suffice;
 *                     else leaves the steps still to go in *n, and in *rest what `store` must know
 *   store             puts the jumped state back into the stream */
typedef int RudLinearSkip(RudStreamState* stream, void (*zero)(RudStreamState*),
                          void (*add)(RudStreamState*, const RudStreamState*),
                          void (*copy)(RudStreamState*, const RudStreamState*), void (*step)(RudStreamState*),
                          void (*store)(RudStreamState*, const RudStreamState*, uint32_t rest),
                          int (*consume)(RudStreamState*, uint64_t* n, uint32_t* rest), uint64_t n,
                          int nwords, int degree, int state_size, int nterms, const uint32_t* terms);

/* By Horner's rule; or by a sliding window, which is faster for long skips but takes 128 states. */
RudLinearSkip __rud_SkipAheadHorner, __rud_SkipAheadSWin;

/* ---- Parameter tables ---- */

/* For each component, its one-step matrix to the powers 2^0 to 2^192, row by row. */
extern const uint32_t _rud_mrg32k3a_skipahead_table[2][193 * 9];

/* The moduli, the multipliers and the reciprocals of the moduli. */
extern const uint32_t _rud_WH_M[QOX_RNG_WH_MEMBERS][4];
extern const uint8_t _rud_WH_A[QOX_RNG_WH_MEMBERS][4];
extern const double _ruddWH_IM_Tab[QOX_RNG_WH_MEMBERS][4];

/* The twist word and the two tempering masks. */
extern const uint32_t _rud_mt2203_table[QOX_RNG_MT2203_MEMBERS][3];

/* Sobol dimensions 2 to 40: polynomial (bit k for x^k), its degree, and the initial values. */
extern const uint32_t uSobolIrredPoly[39];
extern const int32_t iSobolIrredPolyDeg[39];
extern const uint32_t uSobolMInit[39][8];

/* Niederreiter dimensions 1 to 318: the first irreducible polynomials and their degrees. */
extern const uint32_t uNiederrIrredPoly[318];
extern const int32_t iNiederrIrredPolyDeg[318];

QOX_END_API

#endif
