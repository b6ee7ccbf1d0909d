// The tool's one-shot inflate against the game's own reads: same verdict, same
// bytes, on sound streams and on streams damaged in the ways that matter.
#include "tools/bulk_inflate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "errors/oc_exception.h"
#include "tests/archive/archive_fixture.h"
#include "tests/support/bytes.h"
#include "tests/support/files.h"
#include "tests/support/packed_streams.h"
#include "tools/pak_reader.h"

namespace {

using oc_test::Bytes;
using oc_test::PackedStream;
using oc_test::WriteFile;

struct Verdict {
  std::optional<std::uint32_t> count;  // nullopt: the stream does not inflate
  Bytes bytes;                         // the first count bytes of the block
};

// The game: ReadPacked over the stream's bytes, as the pak search calls it.
Verdict GameRead(const Bytes& stored, std::uint32_t packedLength, std::uint32_t size) {
  OCArchive archive;
  archive.OpenMemory(stored.data(), static_cast<std::uint32_t>(stored.size()));
  Bytes block(std::max<std::uint32_t>(size, 1));
  try {
    const std::uint32_t count = archive.ReadPacked(packedLength, block.data(), size);
    block.resize(count);
    return {count, block};
  } catch (const OCErrorException&) {
    return {std::nullopt, {}};
  }
}

Verdict ToolRead(const Bytes& stored, std::uint32_t packedLength, std::uint32_t size) {
  Bytes block(size);
  const std::optional<std::uint32_t> count = paktool::BulkInflate(stored.data(), packedLength, block.data(), size);
  if (!count) return {std::nullopt, {}};
  block.resize(*count);
  return {count, block};
}

// The shared table of sound and damaged streams; the game's verdict is held
// to the table too, so a fault both readers share cannot pass.
class BulkInflateTest : public ::testing::TestWithParam<PackedStream> {};

TEST_P(BulkInflateTest, DecidesAsTheGameDoes) {
  const PackedStream& c = GetParam();
  const Verdict game = GameRead(c.stored, c.packedLength, c.capacity);
  const Verdict tool = ToolRead(c.stored, std::min<std::uint32_t>(c.packedLength, c.stored.size()), c.capacity);
  EXPECT_EQ(game.count.has_value(), c.inflates);
  ASSERT_EQ(tool.count.has_value(), game.count.has_value());
  if (game.count) {
    EXPECT_EQ(*tool.count, *game.count);
    EXPECT_TRUE(tool.bytes == game.bytes);
    EXPECT_TRUE(tool.bytes == c.plain);
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, BulkInflateTest, ::testing::ValuesIn(oc_test::PackedStreams()),
                         [](const ::testing::TestParamInfo<PackedStream>& info) {
                           return oc_test::TestNameOf(info.param.what);
                         });

// Every entry of a pak of each packing version: the tool's bytes are the ones
// the game's pak search opens.
class PakEntriesTest : public archive_test::ArchiveTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(PakEntriesTest, EveryEntryReadsAsTheGameOpensIt) {
  OCArchive::quietReadFailures = true;
  const std::uint32_t version = GetParam();
  std::mt19937 generator(version);
  PakContents contents;
  contents.version = version;
  contents.keyText = version >= 2 ? "key" : "";
  contents.sizeKey = version >= 2 ? 0x1234 : 0;
  for (int i = 0; i < 60; ++i) {
    const std::size_t size = generator() % (i % 10 == 0 ? 200000 : 3000);
    Bytes data = i % 3 == 0 ? oc_test::NoiseBytes(size, generator()) : oc_test::Compressible(size, generator());
    contents.entries.push_back({"dir\\entry" + std::to_string(i) + ".bin", std::move(data), i % 7 != 0, 0});
  }
  WriteFile("a.pak", BuildPak(contents));

  paktool::PakFile pak(paktool::AnsiPath{"a.pak"});
  const paktool::PakIndex index = pak.ReadIndex();
  ASSERT_EQ(index.records.size(), contents.entries.size());
  for (const paktool::PakRecord& record : index.records) {
    Bytes tool;
    pak.ReadEntry(record, [&](const std::uint8_t* p, std::size_t n) { tool.insert(tool.end(), p, p + n); });
    OCArchive archive;
    ASSERT_EQ(archive.Open(record.rawName.c_str(), 0), 1) << record.rawName;
    EXPECT_TRUE(ReadBytes(archive) == tool) << record.rawName;
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, PakEntriesTest, ::testing::Values(1u, 2u, 3u, 4u));

}  // namespace
