// The bytes the pak writer lays down, checked field by field, and the data
// start arithmetic.
#include <gtest/gtest.h>

#include <cstring>

#include "archive/pak_writer.h"
#include "pak_test_support.h"

namespace {

using oc_test::GetU32;
using oc_test::Inflate;
using pak_test::Slice;

// The key a text yields under EncryptionV2's MakeKey; the tests below compare version 3 and 4
// bytes against it, both as k1 and as a record's name key.
std::uint32_t KeyOf(const std::string& text) { return EncryptionV2().MakeKey(text.c_str()); }

// Byte i holds i mod 256, so long ramps repeat: in Ramp(2000), byte 300 is 44.
std::vector<std::uint8_t> Ramp(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

// bytes[i] ^= key byte (i mod 4) for i below limit.
std::vector<std::uint8_t> XorAligned(std::vector<std::uint8_t> bytes, std::uint32_t key, std::size_t limit) {
  // Key bytes are used lowest first: byte 0 takes key & 0xFF, byte 1 takes key >> 8, and byte 4
  // takes the low byte again. A limit of 0 leaves every byte plain.
  for (std::size_t i = 0; i < bytes.size() && i < limit; ++i)
    bytes[i] ^= static_cast<std::uint8_t>(key >> (8 * (i % 4)));
  return bytes;
}

// Version 0 records are a name length, the name, then offset, spare and size words; for "ab" the
// words sit at 14, 18 and 22, and the second record starts at 26.
TEST(PakLayoutTest, Version0HasPlainRecordsWithAbsoluteOffsets) {
  PakContents contents;
  contents.version = 0;
  contents.entries = {{"ab", Ramp(5), false, 0x01020304u}, {"c", Ramp(3), false, 9}};
  const auto pak = BuildPak(contents);
  // 8-byte header, then records of 4 + name + 12 bytes.
  const std::size_t dataArea = 8 + (16 + 2) + (16 + 1);
  // The data follows the last record with no gap: 43 bytes of header and records, then 5 and 3
  // data bytes, 51 in all.
  ASSERT_EQ(pak.size(), dataArea + 5 + 3);
  EXPECT_EQ(GetU32(pak, 0), 0u);
  EXPECT_EQ(GetU32(pak, 4), 2u);
  EXPECT_EQ(GetU32(pak, 8), 2u);
  EXPECT_EQ(Slice(pak, 12, 2), (std::vector<std::uint8_t>{'a', 'b'}));
  EXPECT_EQ(GetU32(pak, 14), dataArea);
  EXPECT_EQ(GetU32(pak, 18), 0x01020304u);
  EXPECT_EQ(GetU32(pak, 22), 5u);
  EXPECT_EQ(GetU32(pak, 26), 1u);
  // The second record's offset word is at 26 + 4 + 1 = 31 and holds 43 + 5 = 48, right after the
  // first entry's data.
  EXPECT_EQ(GetU32(pak, 31), dataArea + 5);
  EXPECT_EQ(GetU32(pak, 39), 3u);
  EXPECT_EQ(Slice(pak, dataArea, 5), Ramp(5));
}

// Both versions put version, count, index size and packed index size at 0, 4, 8 and 12; version 2
// adds the size key at 16 and a 256-byte key text at 20, making 276 bytes.
TEST(PakLayoutTest, Versions1And2KeepSizesPlainBeforeThePackedIndex) {
  for (std::uint32_t version : {1u, 2u}) {
    SCOPED_TRACE(testing::Message() << "version " << version);
    PakContents contents;
    contents.version = version;
    contents.keyText = "key";
    contents.sizeKey = 0x55AA55AAu;
    contents.entries = {{"name", Ramp(20), false, 3}};
    const auto pak = BuildPak(contents);
    const std::size_t headerSize = version == 1 ? 16 : 276;
    EXPECT_EQ(GetU32(pak, 0), version);
    EXPECT_EQ(GetU32(pak, 4), 1u);
    const std::uint32_t indexSize = GetU32(pak, 8);
    const std::uint32_t packedIndexSize = GetU32(pak, 12);
    EXPECT_EQ(indexSize, 4u + 4u + 20u);
    if (version == 2) {
      EXPECT_EQ(GetU32(pak, 16), 0x55AA55AAu);
      EXPECT_EQ(Slice(pak, 20, 4), (std::vector<std::uint8_t>{'k', 'e', 'y', 0}));
    }
    const auto index = Inflate(Slice(pak, headerSize, packedIndexSize), indexSize);
    ASSERT_EQ(index.size(), indexSize);
    EXPECT_EQ(GetU32(index, 0), 4u);
    const std::uint32_t plainFields[] = {0, 20, 3, 0, 0};  // dataOffset size spare packed packedSize
    for (std::size_t f = 0; f < 5; ++f) EXPECT_EQ(GetU32(index, 8 + 4 * f), plainFields[f]) << "field " << f;
    // Stored data follows the packed index unchanged, because these versions do not encipher it;
    // the first entry's offset 0 counts from here.
    EXPECT_EQ(Slice(pak, headerSize + packedIndexSize, 20), Ramp(20));
    EXPECT_EQ(pak.size(), headerSize + packedIndexSize + 20);
  }
}

// The 256-byte key text field is at 4 and the size key at 260 stays plain; index size and record
// count are XORed with k1, and the packed index size with the size key.
TEST(PakLayoutTest, Versions3And4EncipherHeaderSizesAndRecordNumbers) {
  for (std::uint32_t version : {3u, 4u}) {
    SCOPED_TRACE(testing::Message() << "version " << version);
    PakContents contents;
    contents.version = version;
    contents.keyText = "ゲーム鍵";
    contents.sizeKey = 0x0BADF00Du;
    contents.entries = {{"abc", Ramp(8), false, 77}, {"", Ramp(4), false, 5}};
    const auto pak = BuildPak(contents);
    const std::uint32_t k1 = KeyOf(contents.keyText);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pak.data() + 4)), contents.keyText);
    EXPECT_EQ(GetU32(pak, 260), contents.sizeKey);
    const std::uint32_t indexSize = GetU32(pak, 264) ^ k1;
    EXPECT_EQ(GetU32(pak, 268) ^ k1, 2u);
    const std::uint32_t packedIndexSize = GetU32(pak, 272) ^ contents.sizeKey;
    EXPECT_EQ(indexSize, (4u + 3u + 20u) + (4u + 20u));

    const auto index = Inflate(Slice(pak, 276, packedIndexSize), indexSize);
    ASSERT_EQ(index.size(), indexSize);
    // "abc": numbers XOR MakeKey("abc") = 1834118.
    EXPECT_EQ(GetU32(index, 0), 3u);
    const std::uint32_t first[] = {0, 8, 77, 0, 0};
    // The name length at 0 stays plain, and the five numbers start at 4 + 3 = 7. The second record
    // begins at 27, with its numbers at 31.
    for (std::size_t f = 0; f < 5; ++f) EXPECT_EQ(GetU32(index, 7 + 4 * f), first[f] ^ 1834118u) << "field " << f;
    // A record without a name has key 0: its numbers are plain.
    EXPECT_EQ(GetU32(index, 27), 0u);
    const std::uint32_t second[] = {8, 4, 5, 0, 0};
    for (std::size_t f = 0; f < 5; ++f) EXPECT_EQ(GetU32(index, 31 + 4 * f), second[f]) << "field " << f;
  }
}

// A key text that starts with NUL gives k1 0, so index size and record count are written plain,
// while the packed index size is still XORed with the size key. The reader keeps the bytes after
// the NUL.
TEST(PakLayoutTest, KeyTextStartingWithZeroGivesK1Zero) {
  for (std::uint32_t version : {3u, 4u}) {
    PakHeader header = MakePakHeader(version, "", 0x01010101u);
    std::memset(header.keyText + 1, 'x', 20);  // after the first NUL: not part of the key
    EXPECT_EQ(header.KeyTextKey(), 0u);
    const auto head = BuildPakHead(header, {}, 6);
    EXPECT_EQ(GetU32(head, 264), header.indexSize);
    EXPECT_EQ(GetU32(head, 268), 0u);
    EXPECT_EQ(GetU32(head, 272), header.packedIndexSize ^ 0x01010101u);
    OCArchive stream;
    stream.OpenMemory(head.data(), static_cast<std::uint32_t>(head.size()));
    PakHeader read;
    ASSERT_TRUE(read.Read(stream));
    EXPECT_EQ(read.packedIndexSize, header.packedIndexSize);
    EXPECT_EQ(read.keyText[1], 'x');
  }
}

// The cases give the enciphered length for each version: none for 1 and 2, the first 16 bytes for
// 3, and for 4 the first 1024 stored bytes or all of the packed data.
TEST(PakLayoutTest, EntryDataIsEncipheredAsTheReadersDecipherIt) {
  const std::string name = "絵\\cg.bmp";
  const std::uint32_t key = KeyOf(name);
  const auto plain = Ramp(2000);
  const struct {
    std::uint32_t version;
    bool packed;
    std::size_t enciphered;
  } cases[] = {
      {1, false, 0},  {1, true, 0},  {2, false, 0},    {2, true, 0},
      {3, false, 16}, {3, true, 16}, {4, false, 1024}, {4, true, 2000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << (c.packed ? " packed" : " stored"));
    const auto entry = PreparePakEntry(c.version, name, plain, c.packed, 0, 9);
    // Packed data is enciphered before deflating, so inflating it gives back the enciphered plain
    // bytes.
    const auto stored = c.packed ? Inflate(entry.bytes, plain.size()) : entry.bytes;
    EXPECT_EQ(stored, XorAligned(plain, key, c.enciphered));
    EXPECT_EQ(entry.record.size, 2000u);
    EXPECT_EQ(entry.record.packed, c.packed ? 1u : 0u);
    EXPECT_EQ(entry.record.packedSize, c.packed ? entry.bytes.size() : 0u);
  }
}

TEST(PakLayoutTest, HeaderSizesAndDataStarts) {
  // Above version 4 only the version word is read.
  const std::uint32_t headerSizes[] = {8, 16, 276, 276, 276, 4};
  for (std::uint32_t version = 0; version <= 5; ++version) {
    EXPECT_EQ(PakHeaderSize(version), headerSizes[version]) << version;
    if (version <= 4) {
      EXPECT_EQ(EncodePakHeader(MakePakHeader(version, "", 0)).size(), headerSizes[version]) << version;
    }
  }
  PakHeader header;
  PakIndexEntry entry;
  header.packedIndexSize = 100;
  entry.dataOffset = 7;
  const struct {
    std::uint32_t version;
    std::uint32_t start;
  } starts[] = {{0, 7}, {1, 16 + 100 + 7}, {2, 276 + 100 + 7}, {3, 276 + 100 + 7}, {4, 276 + 100 + 7}};
  // Version 0 offsets are absolute, so the start is the offset itself; later versions add header
  // size and packed index size, e.g. 16 + 100 + 7 = 123 for version 1.
  for (const auto& s : starts) {
    header.version = s.version;
    EXPECT_EQ(PakDataStart(header, entry), s.start) << "version " << s.version;
  }
  // No wrapping: a start beyond 4 GiB stays beyond it, for the reader to refuse.
  header.version = 4;
  entry.dataOffset = 0xFFFFFFF0u;
  // The sum is 64-bit: 276 + 100 + 0xFFFFFFF0 = 0x100000164, which a 32-bit sum would wrap to
  // 0x164.
  EXPECT_EQ(PakDataStart(header, entry), 276u + 100u + std::uint64_t{0xFFFFFFF0u});
}

}  // namespace
