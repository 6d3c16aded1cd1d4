// The registry, the life of a stream, its chunks and the table of shared data.
#include <array>
#include <thread>

#include <qox/core.h>

#include "support/core_faults.hpp"
#include "support/streams.hpp"

namespace qox::test {
namespace {

TEST(Registry, KnowsWhichIdsExist) {
  // Most of these lie just past a valid range: the first family ends at offset 272, the second at
  // 6023, the older numbering at 278, and 0x1100000 is 17 << 20, the id that the next registration
  // would get.
  for (const uint32_t id :
       {0x500000 + 273, 0x900000 + 6024, 0x100001, 279, 0xFFFFF, 0x1100000, INT32_MIN, -1}) {
    RudBrngProperties row{};
    Stream stream;
    EXPECT_EQ(__rudGetBrngProperties(id, &row), -1000);
    EXPECT_EQ(__rudNewStreamEx(stream.handle(), id, 0, nullptr), -1000);
    // A refused lookup must leave the caller's row as it was, and a refused creation must leave no
    // stream.
    EXPECT_TRUE(row.StateSize == 0 && stream == nullptr);
  }
  for (const int id : {QOX_BRNG_IABSTRACT, QOX_BRNG_DABSTRACT, QOX_BRNG_SABSTRACT})
    EXPECT_EQ(__rudNewStreamEx(Stream().handle(), id, 0, nullptr), -1000);
}

TEST(Registry, OlderIdsNameTheSameGenerators) {
  const std::pair<int, int> ids[] = {
      {0, QOX_BRNG_MCG31}, {1, QOX_BRNG_R250},       {2, QOX_BRNG_MRG32K3A}, {3, QOX_BRNG_MCG59},
      {4, QOX_BRNG_WH},    {276, QOX_BRNG_WH + 272}, {277, QOX_BRNG_SOBOL},  {278, QOX_BRNG_NIEDERREITER}};
  for (const auto& [older, current] : ids) {
    Stream stream(older, {5});
    // The stream reports the id it was made with, not the current equivalent.
    EXPECT_EQ(__rudGetStreamStateBrng(stream), uint32_t(older));
    EXPECT_EQ(stream.words(20), Stream(current, {5}).words(20));
  }
  int row, offset;
  // The older numbering gives this family the ids from 4 to 276, so 276 splits into base row 4 and
  // offset 276 - 4 = 272.
  EXPECT_EQ(__rudGetBrngBaseOffset(276, &row, &offset), __RegBrngs);
  EXPECT_EQ(std::pair(row, offset), std::pair(4, 272));
  EXPECT_EQ(__RegBrngs[276].InitStream, __rudBRngWHInitStream);
  EXPECT_EQ(__RegBrngs[279].InitStream, nullptr);
}

TEST(Registry, RefusesBadRowsInOrder) {
  // Everything checked is wrong at once. Each repair below uncovers the next refusal, which pins
  // the order of the checks; the last one, -5, is for the null function pointer.
  RudBrngProperties row{15, 0, 0, 2, 0, __rudBRngR250InitStream, __rudsBRngR250, __ruddBRngR250, nullptr};
  EXPECT_EQ(__rudRegisterBrng(&row), -1008);
  row.StateSize = 16;
  EXPECT_EQ(__rudRegisterBrng(&row), -1009);
  row.WordBytes = 16;
  EXPECT_EQ(__rudRegisterBrng(&row), -1010);
  row.SeedWords = 1;
  EXPECT_EQ(__rudRegisterBrng(&row), -1011);
  row.SignificantBits = 1;
  EXPECT_EQ(__rudRegisterBrng(&row), -5);
  EXPECT_EQ(__rudGetNumRegBrngs(), 16);
}

void register_until_full() {
  Stream builtin(QOX_BRNG_MCG31, {9});
  const RudBrngProperties row = builtin.row();
  // Sixteen rows are there at the start, so the first registration is number 17 and returns 17 <<
  // 20.
  for (int count = 17; count <= 512; ++count) ASSERT_EQ(__rudRegisterBrng(&row), count << 20);
  EXPECT_EQ(__rudRegisterBrng(&row), -4);
  EXPECT_EQ(__rudGetNumRegBrngs(), 512);
  Stream loaded;
  // The last id must work for creating, saving and loading alike. Its row is a copy of the
  // built-in one, so the same seed has to give the same words.
  ASSERT_EQ(__rudLoadStreamM(loaded.handle(), Stream(512 << 20, {9}).image().data()), 0);
  EXPECT_EQ(loaded.words(5), builtin.words(5));
}

// In a child process, because registration cannot be undone.
TEST(RegistryDeathTest, RegisteredGeneratorsWorkUntilTheTableIsFull) {
  // This style runs the test binary afresh for the child. Failed expectations there do not reach
  // the parent by themselves, so the exit code carries HasFailure().
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT((register_until_full(), std::exit(HasFailure())), testing::ExitedWithCode(0), "");
}

using EntryId = std::array<uint64_t, 2>;

// Hangs a chunk of one word, and returns the block that was offered.
void* add_chunk(Stream& stream, uint32_t id, uint32_t content = 0, EntryId entry_id = {}) {
  // The stream takes over the block unless the entry id already names shared data. In that case
  // the chunk points to the shared block, and the caller must free the one returned here. An entry
  // id of zeros keeps the chunk private.
  void* data = std::memcpy(qox_serv_allocate(4, 128), &content, 4);
  EXPECT_EQ(__rudAddChunk(stream, id, entry_id.data(), data, 4), 0);
  return data;
}

// The list runs from the newest chunk to the oldest, and its length is checked against the
// library's own count.
Words chunk_ids(const Stream& stream) {
  Words ids;
  for (const RudChunk* chunk = stream->chunks; chunk; chunk = chunk->next) ids.push_back(chunk->id);
  EXPECT_EQ(__rudGetNumChunks(stream), std::ssize(ids));
  return ids;
}

// An id that is not in the table counts as 0 references.
uint32_t references(EntryId id) {
  RudGlobRODataEntry* entry;
  return __rudFindGlobRODataTableEntry(&entry, id.data()) == 0 ? entry->references : 0;
}

// A copy is made with one bounded copy of the whole record, header included; a state copy takes the state.
TEST(Copies, CopyTheWholeRecordOnce) {
  for (const int id : {QOX_BRNG_MCG31, QOX_BRNG_SOBOL}) {
    const Stream source(id, {3});
    const int64_t record_bytes = source.row().StateSize;
    {
      const AllocationWatch watch;
      const Stream copy(source);
      EXPECT_EQ(watch.copied_bytes(), record_bytes);
      EXPECT_EQ(copy->marker, 1u);
    }
    const AllocationWatch watch;
    // The watch is already running while the destination is built, so building it must not add to
    // the copied bytes. StateSize includes the common header, which a state copy leaves out.
    Stream destination(id, {5});
    EXPECT_EQ(__rudCopyStreamState(destination, source), 0);
    EXPECT_EQ(watch.copied_bytes(), record_bytes - int64_t{sizeof(RudStreamState)});
  }
}

// Each pair is a destination and a source. The older numbering names the same generators as the current one.
TEST(Copies, OfAStateNeedOneGenerator) {
  // The last two pairs mix the numberings: 4 is member 0 of the family, not member 1, and 277
  // names the Sobol generator.
  const std::pair<int, int> others[] = {{QOX_BRNG_ARS5, QOX_BRNG_PHILOX4X32X10},
                                        {QOX_BRNG_PHILOX4X32X10, QOX_BRNG_WH},
                                        {QOX_BRNG_MCG31, QOX_BRNG_NIEDERREITER},
                                        {QOX_BRNG_MT2203, QOX_BRNG_MT2203 + 1},
                                        {QOX_BRNG_WH + 1, 4},
                                        {277, QOX_BRNG_NIEDERREITER}};
  for (const auto& [to, from] : others) {
    Stream destination(to, {7}), source(from, {8});
    source.words(3);
    // The chunk shows that a refused copy keeps the destination's chunks as well as its state,
    // since the image holds both.
    add_chunk(destination, 1, 42);
    const Image before = destination.image();
    EXPECT_EQ(__rudCopyStreamState(destination, source), -1000) << std::hex << to << " " << from;
    EXPECT_EQ(destination.image(), before);
  }
  const std::pair<int, int> aliases[] = {{4 + 9, QOX_BRNG_WH + 9},
                                         {QOX_BRNG_WH + 9, 4 + 9},
                                         {3, QOX_BRNG_MCG59},
                                         {QOX_BRNG_SOBOL, 277},
                                         {278, QOX_BRNG_NIEDERREITER}};
  for (const auto& [to, from] : aliases) {
    Stream destination(to, {7}), source(from, {8});
    // Moving the source on makes its state differ from a freshly seeded one, so a copy that merely
    // seeded again would be noticed.
    source.words(3);
    EXPECT_EQ(__rudCopyStreamState(destination, source), 0);
    EXPECT_EQ(destination.words(50), source.words(50));
    EXPECT_EQ(__rudGetStreamStateBrng(destination), uint32_t(to));
  }
}

TEST(Chunks, AreFoundCopiedAndDeleted) {
  const AllocationWatch watch;
  Stream stream(QOX_BRNG_MCG31);
  EXPECT_EQ(__rudSearchChunk(stream, 5), nullptr);
  for (const uint32_t id : {7, 5, 6}) add_chunk(stream, id, 100 + id);
  // A second chunk with id 5 hides the first: the search returns the newest.
  const void* newest = add_chunk(stream, 5);
  EXPECT_EQ(__rudSearchChunk(stream, 5), newest);

  const Stream copy(stream);
  // Copying reverses the list. The source reads 5, 6, 5, 7 from its newest chunk, the copy 7, 5,
  // 6, 5.
  EXPECT_EQ(chunk_ids(copy), (Words{7, 5, 6, 5}));
  __rudDeleteChunksById(stream, 5);
  EXPECT_EQ(chunk_ids(stream), (Words{6, 7}));
  // A state copy replaces the destination's chunks instead of adding to them. The copy onto itself
  // after it must neither lose nor reverse them.
  EXPECT_EQ(__rudCopyStreamState(copy, stream), 0);
  EXPECT_EQ(__rudCopyStreamState(copy, copy), 0);
  // The source's chunks go first, so the last two checks prove that the copy has data of its own.
  __rudDeleteChunks(stream);
  EXPECT_EQ(chunk_ids(copy), (Words{7, 6}));
  EXPECT_EQ(*static_cast<uint32_t*>(__rudSearchChunk(copy, 6)), 106u);
}

TEST(Chunks, ShareDataUntilTheLastReferenceGoes) {
  const AllocationWatch watch;
  Stream stream(QOX_BRNG_MCG31), other(QOX_BRNG_MCG31);
  EntryId id;
  __rudGenerateNewGlobalRODataTableEntryId(id.data(), &id);
  const void* data = add_chunk(stream, 20, 0, id);
  // The id is already in the table, so the offered block is not adopted and is freed here.
  qox_serv_deallocate(add_chunk(other, 21, 0, id));
  EXPECT_EQ(__rudSearchChunk(other, 21), data);
  EXPECT_EQ(__rudSearchChunk(Stream(stream), 20), data);

  // A chunk outside any list can hold a reference too. The three counted are those of stream,
  // other and outsider; the temporary copy above has already given its own back.
  RudChunk outsider{};
  __rudRegisterGlobRODataReference(&outsider, id.data());
  EXPECT_EQ(outsider.data, data);
  EXPECT_EQ(references(id), 3u);
  __rudDeleteChunks(stream);
  __rudDeleteChunks(other);
  __rudUnregisterGlobRODataReference(id.data());
  EXPECT_EQ(references(id), 0u);
}

TEST(Chunks, StayPrivateWhenTheTableIsFull) {
  const AllocationWatch watch;
  Stream stream(QOX_BRNG_MCG31);
  for (uint64_t k = 1; k <= 128; ++k) add_chunk(stream, 20, 0, {k, 0});
  // The 128th chunk finds no place for sharing, so it keeps its own data and its entry id is
  // cleared.
  EXPECT_EQ(stream->chunks->entry_id[0], 0u);
  EXPECT_EQ(references({127, 0}), 1u);

  const EntryId last = {128, 0};
  RudGlobRODataEntry* entry;
  EXPECT_EQ(__rudCreateGlobRODataTableEntry(&entry, last.data(), nullptr), 0);
  EXPECT_EQ(__rudCreateGlobRODataTableEntry(&entry, last.data(), nullptr), -3001);
  __rudDeleteChunks(stream);
  // The stream's last chunk was private, so deleting the chunks must not touch the entry made
  // directly under the same id.
  EXPECT_EQ(references(last), 1u);
  __rudUnregisterGlobRODataReference(last.data());
  EXPECT_EQ(__rudFindGlobRODataTableEntry(&entry, nullptr), -3000);
}

TEST(Chunks, FailedCopiesLeakNothing) {
  Stream stream(QOX_BRNG_MCG31);
  add_chunk(stream, 1);
  // The shared chunk sits between two private ones, so allocations can fail both before and after
  // the copy has taken its reference. The count of 1 at the end shows that each such reference was
  // given back.
  add_chunk(stream, 20, 0, {1, 1});
  add_chunk(stream, 2);
  fail_each_allocation(-4, [&] {
    Stream copy;
    const int status = __rudCopyStream(copy.handle(), stream);
    // A failed copy may leave a stream, but not one with part of the chunks.
    EXPECT_TRUE(status == 0 || copy == nullptr || copy->chunks == nullptr);
    return status;
  });
  EXPECT_EQ(references({1, 1}), 1u);
}

TEST(Chunks, AnImageSharesOnlyEqualDataThatNobodyWrites) {
  const AllocationWatch watch;
  constexpr EntryId kId = {77, 78};
  // The stream dies with the call and releases its entry, so each call starts without one. The
  // images must therefore be built before live exists; otherwise their blocks would not be adopted
  // and would leak.
  const auto image_with = [&](uint32_t chunk_id, uint32_t content) {
    Stream stream(QOX_BRNG_MCG31);
    add_chunk(stream, chunk_id, content, kId);
    return stream.image();
  };
  Image shorter = image_with(9, 1);
  // The image ends in the chunk's size and four bytes of data, so this changes the low byte of the
  // size from 4 to 1.
  shorter[shorter.size() - 8] = 1;
  const std::pair<Image, bool> cases[] = {{image_with(9, 1), true},   {image_with(9, 2), false},
                                          {shorter, false},           {image_with(8, 1), false},
                                          {image_with(10, 1), false}, {image_with(13, 1), false}};
  Stream live(QOX_BRNG_MCG31);
  const void* data = add_chunk(live, 9, 1, kId);
  for (const auto& [image, is_shared] : cases) {
    Stream loaded;
    ASSERT_EQ(__rudLoadStreamM(loaded.handle(), image.data()), 0);
    EXPECT_EQ(loaded->chunks->data == data, is_shared);
    EXPECT_EQ(loaded->chunks->entry_id[0], is_shared ? kId[0] : 0);
    EXPECT_EQ(references(kId), 1u + is_shared);
  }
}

TEST(Chunks, ConcurrentLoadsKeepTheCountsRight) {
  const AllocationWatch watch;
  Stream original(QOX_BRNG_MCG31);
  add_chunk(original, 9, 42, {5, 6});
  const Image image = original.image();
  // With the original's reference gone, the entry can vanish and be made again while the threads
  // run, so the last release in one thread can meet a new load in another.
  __rudDeleteChunks(original);
  const auto load_and_copy = [&] {
    for (int i = 0; i < 2000; ++i) {
      Stream loaded;
      ASSERT_EQ(__rudLoadStreamM(loaded.handle(), image.data()), 0);
      ASSERT_EQ(*static_cast<uint32_t*>(__rudSearchChunk(Stream(loaded), 9)), 42u);
    }
  };
  std::thread threads[4];
  for (auto& thread : threads) thread = std::thread(load_and_copy);
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(references({5, 6}), 0u);
}

TEST(Processor, FeaturesAgreeWithTheCompilersProbe) {
  // The builtin promises only a nonzero value for a supported feature, so it is reduced to 0 or 1
  // before comparing.
  EXPECT_EQ(__rudCPUisAES(), __builtin_cpu_supports("aes") != 0);
  EXPECT_EQ(__rudCPUisRDRAND(), __builtin_cpu_supports("rdrnd") != 0);
  EXPECT_EQ(__rudCPUisVAES(), qox_serv_cpuisfyq());
}

}  // namespace
}  // namespace qox::test
