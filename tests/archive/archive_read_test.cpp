// Read, Seek, Size, ReadWhole, ReadLengthPrefixed and ReadPacked in every
// state an archive can stand in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "archive/oc_archive.h"
#include "archive/pak_format.h"
#include "errors/oc_exception.h"
#include "tests/archive/archive_fixture.h"
#include "tests/support/files.h"
#include "tests/support/packed_streams.h"

namespace {

using archive_test::ArchiveTest;
using archive_test::TextOf;
using oc_test::Bytes;
using oc_test::NoiseBytes;
using oc_test::PackedStream;
using oc_test::ToBytes;
using oc_test::WriteFile;

// Groups the read tests on the shared fixture.
class ReadTest : public ArchiveTest {};

TEST_F(ReadTest, NothingOpenReadsNothingAndSeekChangesNothing) {
  OCArchive archive;
  // With nothing open, Seek leaves position at 0, as ExpectNothingOpen checks.
  archive.Seek(12);
  ExpectNothingOpen(archive);
  TextString text;
  text.Assign("old");
  // ReadWhole with nothing open still empties the text, leaving a capacity of 64.
  archive.ReadWhole(text);
  EXPECT_EQ(TextOf(text), "");
  EXPECT_EQ(text.capacity, 64);
}

TEST_F(ReadTest, LooseFileReadsSeeksAndSizesWithoutMovingThePosition) {
  const Bytes content = NoiseBytes(1000, 1);
  WriteFile("loose.bin", content);
  OCArchive archive;
  ASSERT_EQ(archive.Open("loose.bin", 0), 1);
  std::uint8_t head[10];
  ASSERT_EQ(archive.Read(10, head), 10u);
  // Size answers the file's length without moving position: still 10, and the next byte read is
  // content[10].
  EXPECT_EQ(archive.Size(), 1000u);
  EXPECT_EQ(archive.position, 10);
  std::uint8_t next = 0;
  ASSERT_EQ(archive.Read(1, &next), 1u);
  EXPECT_EQ(next, content[10]);

  // 995 of 1000 bytes lies before the end, so at most 5 bytes remain.
  archive.Seek(995);
  std::uint8_t tail[10] = {};
  EXPECT_EQ(archive.Read(10, tail), 5u);  // the end of the file gives the shorter count
  EXPECT_EQ(archive.position, 1000);
  EXPECT_EQ(0, std::memcmp(tail, content.data() + 995, 5));
}

TEST_F(ReadTest, MemoryModeStopsAtTheEndOfTheBlock) {
  // The block is the front of a larger buffer: bytes behind it must never come.
  const Bytes buffer = ToBytes("0123456789ABCDEF");
  OCArchive archive;
  // Only 10 of the buffer's 16 bytes form the block.
  archive.OpenMemory(buffer.data(), 10);
  // Size answers the entry's size, here one larger than the block.
  archive.entry->size = 11;
  EXPECT_EQ(archive.Size(), 11u);
  char out[16] = {};
  EXPECT_EQ(archive.Read(4, out), 4u);
  // After 4 bytes, 16 asked gives only the 6 left in the block, 10 - 4.
  EXPECT_EQ(archive.Read(16, out), 6u);
  EXPECT_EQ(std::string(out, 6), "456789");
  EXPECT_EQ(archive.position, 10);
  EXPECT_EQ(archive.Read(1, out), 0u);

  const std::int32_t outside[] = {-1, 11, 0x7FFFFFFF};
  for (std::int32_t offset : outside) {
    // Seek stores any offset, even negative or past the block, and reads from there give 0 bytes.
    archive.Seek(offset);
    EXPECT_EQ(archive.position, offset);
    EXPECT_EQ(archive.Read(1, out), 0u) << offset;
  }
  archive.Seek(8);
  // Back inside the block, 16 asked from 8 gives 10 - 8 = 2.
  EXPECT_EQ(archive.Read(16, out), 2u);
  EXPECT_EQ(std::string(out, 2), "89");
}

TEST_F(ReadTest, ReadWholeStopsAtTheFirstZeroByte) {
  WriteFile("zero.txt", Bytes{0x61, 0x62, 0x00, 0x63, 0x64});
  WriteFile("empty.txt", Bytes{});
  OCArchive archive;
  TextString text;
  ASSERT_EQ(archive.Open("zero.txt", 0), 1);
  // The text ends at the zero byte, its length counts only "ab", and the cursor is reset to the
  // start.
  archive.ReadWhole(text);
  EXPECT_EQ(TextOf(text), "ab");
  EXPECT_EQ(text.length, 2);
  EXPECT_EQ(text.cursor, text.data);
  ASSERT_EQ(archive.Open("empty.txt", 0), 1);
  // An empty file still gives the text storage, with length 0 and capacity 64.
  archive.ReadWhole(text);
  ASSERT_NE(text.data, nullptr);
  EXPECT_EQ(text.length, 0);
  EXPECT_EQ(text.capacity, 64);
}

TEST_F(ReadTest, ReadWholeOfASizeNoTextCanHoldReadsNothing) {
  const Bytes buffer(16, 'x');
  for (std::uint32_t size : {static_cast<std::uint32_t>(TextString::kLargestText + 1), 0x80000000u, 0xFFFFFFFFu}) {
    OCArchive archive;
    // The entry claims more than the block has; nothing may be read for it.
    archive.OpenMemory(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    // Each size is above TextString::kLargestText, so ReadWhole drops the old text, reads nothing
    // and leaves position at 0.
    archive.entry->size = size;
    TextString text;
    text.Assign("old");
    archive.ReadWhole(text);
    EXPECT_EQ(text.data, nullptr) << size;
    EXPECT_EQ(archive.position, 0) << size;
  }
}

// One length-prefixed input and the text, storage, result and position it must leave.
struct PrefixedCase {
  const char* label;
  Bytes bytes;
  bool complete;
  std::string text;  // "" with hasStorage false: no storage
  bool hasStorage;
  std::int64_t positionAfter;
};

TEST_F(ReadTest, ReadLengthPrefixedTakesOnlyWhatIsThere) {
  // The count is four little-endian bytes: 3 reads "abc" to position 7 leaving 'z'; a count of 0
  // gives no storage; a zero inside still consumes all 3 bytes but the text stops at "a"; a count
  // larger than the bytes left fails without reading them.
  const PrefixedCase cases[] = {
      {"three bytes", {3, 0, 0, 0, 'a', 'b', 'c', 'z'}, true, "abc", true, 7},
      {"empty", {0, 0, 0, 0, 'z'}, true, "", false, 4},
      {"zero inside", {3, 0, 0, 0, 'a', 0, 'c'}, true, "a", true, 7},
      // A count that cannot be read leaves the archive just after it.
      {"count past the end", {5, 0, 0, 0, 'a'}, false, "", false, 4},
      {"count of 2^31 - 64", {0xC0, 0xFF, 0xFF, 0x7F, 'a'}, false, "", false, 4},
      {"all ones", {0xFF, 0xFF, 0xFF, 0xFF}, false, "", false, 4},
      {"short count", {2, 0}, false, "", false, 2},
  };
  for (const PrefixedCase& c : cases) {
    SCOPED_TRACE(c.label);
    // The memory block and the loose file must agree on every case.
    for (bool inMemory : {true, false}) {
      OCArchive archive;
      if (inMemory) {
        archive.OpenMemory(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()));
      } else {
        WriteFile("counted.bin", c.bytes);
        ASSERT_EQ(archive.Open("counted.bin", 0), 1);
      }
      TextString text;
      text.Assign("old");
      EXPECT_EQ(archive.ReadLengthPrefixed(text), c.complete);
      EXPECT_EQ(text.data != nullptr, c.hasStorage);
      EXPECT_EQ(TextOf(text), c.text);
      EXPECT_EQ(archive.position, c.positionAfter);
    }
  }
}

// ReadPacked over every stream of the shared table, from a memory block and
// from a loose file holding the stream and what follows it.
class ReadPackedTest : public ArchiveTest, public ::testing::WithParamInterface<PackedStream> {
 protected:
  // Opens the case's bytes the way inMemory says.
  void OpenStored(OCArchive& archive, const PackedStream& c, bool inMemory) {
    if (inMemory) {
      archive.OpenMemory(c.stored.data(), static_cast<std::uint32_t>(c.stored.size()));
      return;
    }
    WriteFile("packed.bin", c.stored);
    ASSERT_EQ(archive.Open("packed.bin", 0), 1);
  }
};

// Guard byte value; any other value behind count or capacity means the call wrote past its room.
constexpr std::uint8_t kUntouched = 0x11;

TEST_P(ReadPackedTest, InflatesSoundStreamsAndRaisesTheDecompressionErrorForDamagedOnes) {
  const PackedStream& c = GetParam();
  // The reader may consume neither more than packedLength nor more than the bytes stored.
  const auto inputEnd = static_cast<std::int64_t>(std::min<std::size_t>(c.packedLength, c.stored.size()));
  for (bool inMemory : {true, false}) {
    SCOPED_TRACE(inMemory ? "memory block" : "loose file");
    OCArchive archive;
    OpenStored(archive, c, inMemory);
    // Guard bytes behind the room the call is given.
    Bytes block(c.capacity + 16, kUntouched);
    try {
      const std::uint32_t count = archive.ReadPacked(c.packedLength, block.data(), c.capacity);
      EXPECT_TRUE(c.inflates) << "inflated " << count << " bytes";
      ASSERT_EQ(count, c.plain.size());
      EXPECT_TRUE(std::equal(c.plain.begin(), c.plain.end(), block.begin()));
      EXPECT_TRUE(std::all_of(block.begin() + count, block.end(), [](std::uint8_t b) { return b == kUntouched; }))
          << "the rest of the block as it was";
      // The stream is read whole, and nothing past the input it was given.
      EXPECT_GE(archive.position, static_cast<std::int64_t>(c.streamLength));
      EXPECT_LE(archive.position, inputEnd);
    } catch (const OCErrorException& error) {
      // Only the cases the table marks as damaged may raise the error.
      EXPECT_FALSE(c.inflates);
      EXPECT_EQ(TextOf(error.message), "データ解凍に失敗しました。");
      // A stream cut short is read to the end of its input, never further.
      EXPECT_LE(archive.position, inputEnd);
      if (c.cut) {
        EXPECT_EQ(archive.position, inputEnd);
      }
      // Even a failing stream writes nothing past capacity.
      EXPECT_TRUE(std::all_of(block.begin() + c.capacity, block.end(), [](std::uint8_t b) { return b == kUntouched; }));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, ReadPackedTest, ::testing::ValuesIn(oc_test::PackedStreams()),
                         [](const ::testing::TestParamInfo<PackedStream>& info) {
                           // Each instance takes its name from the stream's description through
                           // TestNameOf.
                           return oc_test::TestNameOf(info.param.what);
                         });

using PackedTest = ArchiveTest;

TEST_F(PackedTest, BlockOneByteTooSmallFailsAfterFillingIt) {
  const PackedStream& c = oc_test::PackedStreamNamed("output longer than size (stream holds size + 1)");
  WriteFile("packed.bin", c.stored);
  OCArchive archive;
  ASSERT_EQ(archive.Open("packed.bin", 0), 1);
  // No guard bytes here: the block is exactly capacity long, one byte short of the stream's
  // output.
  Bytes block(c.capacity);
  try {
    archive.ReadPacked(c.packedLength, block.data(), c.capacity);
    ADD_FAILURE() << "no decompression error";
  } catch (const OCErrorException& error) {
    EXPECT_EQ(TextOf(error.message), "データ解凍に失敗しました。");
  }
  // The error comes only after the block was filled with the first capacity bytes of the output.
  EXPECT_TRUE(std::equal(block.begin(), block.end(), c.plain.begin()));
}

class EntryReadTest : public ArchiveTest {};

TEST_F(EntryReadTest, StoredVersion4EntryReadsTheSameInAnySplit) {
  const Bytes plain = NoiseBytes(1500, 8);
  // A first entry puts this one at a nonzero offset inside the version 4 pak.
  WriteFile("data.pak", archive_test::BuildTestPak(4, {{"first.bin", NoiseBytes(40, 9)}, {"entry.bin", plain}}));
  OCArchive archive;
  ASSERT_EQ(archive.Open("entry.bin", 0), 1);
  EXPECT_EQ(archive.Size(), 1500u);
  Bytes whole(25);
  ASSERT_EQ(archive.Read(25, whole.data()), 25u);
  archive.Seek(0);
  Bytes split(25);
  ASSERT_EQ(archive.Read(5, split.data()), 5u);
  ASSERT_EQ(archive.Read(20, split.data() + 5), 20u);
  // Reading 25 bytes at once and as 5 then 20 must give the same bytes.
  EXPECT_EQ(whole, split);
  EXPECT_TRUE(std::equal(whole.begin(), whole.end(), plain.begin()));

  // Inside and past the enciphered first 1024 bytes, from any position.
  for (std::int32_t offset : {3, 1020, 1024, 1490}) {
    archive.Seek(offset);
    EXPECT_EQ(archive.position, offset);
    std::uint8_t piece[10] = {};
    const std::uint32_t got = archive.Read(10, piece);
    EXPECT_EQ(got, 10u);
    // The last offset, 1490, reads exactly to the 1500-byte end.
    EXPECT_EQ(0, std::memcmp(piece, plain.data() + offset, got)) << offset;
  }
}

TEST_F(EntryReadTest, PackedEntryIsAClippedBlockThatCloseReleases) {
  const Bytes plain = NoiseBytes(3000, 10);
  WriteFile("data.pak", archive_test::BuildTestPak(4, {{"packed.bin", plain, true}, {"z", ToBytes("zz")}}));
  OCArchive archive;
  ASSERT_EQ(archive.Open("packed.bin", 0), 1);
  // A packed entry is inflated into a block the archive owns, while the pak file itself stays
  // open.
  EXPECT_EQ(archive.inMemory, 1u);
  EXPECT_EQ(archive.ownsMemory, 1u);
  EXPECT_NE(archive.file, nullptr);
  EXPECT_EQ(archive.Size(), 3000u);
  archive.Seek(2990);
  Bytes tail(50);
  // 50 asked from 2990 gives the 10 bytes left of 3000.
  EXPECT_EQ(archive.Read(50, tail.data()), 10u);
  EXPECT_TRUE(std::equal(plain.end() - 10, plain.end(), tail.begin()));
  archive.Seek(0);
  EXPECT_EQ(ReadBytes(archive), plain);
  // Close frees the owned block and closes the pak, leaving the empty state.
  archive.Close();
  ExpectNothingOpen(archive);
}

}  // namespace
