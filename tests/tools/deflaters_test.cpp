// The tool's compressors against the game's ReadPacked, and the stream prints
// and remakes a rebuild relies on.
#include "tools/deflaters.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "errors/oc_exception.h"
#include "tests/archive/archive_fixture.h"
#include "tests/support/bytes.h"
#include "tests/support/zlib_streams.h"

namespace {

using oc_test::Bytes;
using paktool::Compression;
using paktool::Compressor;

// Builds size bytes of script-like text from four fixed lines, picked by an mt19937 seeded with
// seed, so the same seed gives the same bytes. The last line is cut to make the size exact, even
// in the middle of a character.
Bytes Script(std::size_t size, std::uint32_t seed) {
  static const char* const kLines[] = {"「灯りを」\r\n", "@wait 30\r\n", "港の祭りだ。\r\n", "\\n@bg ev01\r\n"};
  std::mt19937 generator(seed);
  Bytes bytes;
  while (bytes.size() < size) {
    const std::string line = kLines[generator() % 4];
    bytes.insert(bytes.end(), line.begin(), line.end());
  }
  bytes.resize(size);
  return bytes;
}

// Gives levels 0 to 9 for each compressor that Available reports, Zlib first: 10 entries per
// compressor that is built in.
std::vector<Compression> EveryCompression() {
  std::vector<Compression> all;
  for (Compressor compressor : {Compressor::Zlib, Compressor::Libdeflate}) {
    if (!paktool::Available(compressor)) continue;
    for (int level = 0; level <= 9; ++level) all.push_back({compressor, level});
  }
  return all;
}

// The game's read of a packed entry: ReadPacked over the stream alone.
Bytes GameInflate(const Bytes& stream, std::uint32_t size) {
  OCArchive archive;
  archive.OpenMemory(stream.data(), static_cast<std::uint32_t>(stream.size()));
  // The block always has at least one byte, so data() points somewhere even for an empty entry,
  // while size stays the limit. Any OCErrorException from ReadPacked reaches the caller.
  Bytes block(std::max<std::uint32_t>(size, 1));
  const std::uint32_t count = archive.ReadPacked(static_cast<std::uint32_t>(stream.size()), block.data(), size);
  block.resize(count);
  return block;
}

TEST(DeflatersTest, EveryCompressorAndLevelReadsBackThroughTheGame) {
  // The inputs are empty, a single backslash byte, small and large text, 70000 bytes of noise and
  // 100000 zeros. Together they cover tiny streams, incompressible input and long repeats at every
  // level.
  const std::vector<Bytes> inputs = {
      {}, {0x5C}, Script(5000, 1), oc_test::NoiseBytes(70000, 2), Script(300000, 3), Bytes(100000, 0)};
  for (const Compression& compression : EveryCompression()) {
    const PakDeflater deflater = paktool::DeflaterFor(compression);
    for (const Bytes& plain : inputs) {
      Bytes stream;
      deflater(plain, stream);
      const std::string what = paktool::Describe(compression) + ", " + std::to_string(plain.size()) + " bytes";
      try {
        EXPECT_EQ(GameInflate(stream, static_cast<std::uint32_t>(plain.size())), plain) << what;
      } catch (const OCErrorException&) {
        ADD_FAILURE() << what << ": the game cannot read the stream";
      }
      const paktool::StreamPrint print = paktool::PrintOf(stream);
      // adler32 starts from 1, so the trailer must equal the Adler-32 of the plain bytes.
      EXPECT_EQ(print.trailer, adler32_z(1, plain.data(), plain.size())) << what;
      // The header's level class must lead the rebuild to this compression.
      const std::vector<Compression> candidates = paktool::CandidatesFor(print.levelClass);
      EXPECT_NE(std::find(candidates.begin(), candidates.end(), compression), candidates.end()) << what;
    }
  }
}

// The four classes must split EveryCompression between them. insert fails on any compression
// listed twice, and the final size check catches one that is listed nowhere.
TEST(DeflatersTest, CandidatesCoverEveryLevelOnceWithTheDefaultFirst) {
  std::set<std::pair<int, int>> seen;
  for (int levelClass = 0; levelClass < 4; ++levelClass) {
    const std::vector<Compression> candidates = paktool::CandidatesFor(levelClass);
    ASSERT_FALSE(candidates.empty());
    EXPECT_EQ(candidates.front().compressor, paktool::DefaultCompression().compressor);
    for (const Compression& c : candidates) {
      EXPECT_TRUE(seen.insert({static_cast<int>(c.compressor), c.level}).second) << paktool::Describe(c);
    }
  }
  EXPECT_EQ(seen.size(), EveryCompression().size());
  EXPECT_EQ(paktool::CandidatesFor(2).front(), paktool::DefaultCompression());
}

// A stand-in for the pack step: what it was asked to make, and the print of
// the stream that compression gives.
struct Maker {
  // These are the bytes every requested compression packs.
  Bytes plain;
  // Holds each compression Remake asked for, in the order it asked.
  std::vector<Compression> asked;
  // Returns the print of a real stream, so Remake compares it with the original exactly as it
  // would a packed entry.
  paktool::StreamPrint operator()(const Compression& compression) {
    asked.push_back(compression);
    Bytes stream;
    paktool::DeflaterFor(compression)(plain, stream);
    return paktool::PrintOf(stream);
  }
};

paktool::StreamPrint PrintMadeWith(const Bytes& plain, const Compression& compression) {
  Bytes stream;
  paktool::DeflaterFor(compression)(plain, stream);
  return paktool::PrintOf(stream);
}

TEST(DeflatersTest, RemakeFindsTheCompressionAndLearnsIt) {
  const Bytes plain = Script(40000, 4);
  paktool::Reproducer reproducer;
  for (const Compression& compression : EveryCompression()) {
    Maker maker{plain, {}};
    const paktool::StreamPrint original = PrintMadeWith(plain, compression);
    // std::ref makes Remake call this maker, not a copy, so asked can be read afterwards.
    EXPECT_EQ(reproducer.Remake(original, std::ref(maker)), paktool::Remade::Identical)
        << paktool::Describe(compression);
    ASSERT_FALSE(maker.asked.empty());
    // Two levels may make the same bytes; what was made last is what is kept.
    EXPECT_EQ(PrintMadeWith(plain, maker.asked.back()), original) << paktool::Describe(compression);
  }
  // Once found, the same compression is the first tried.
  const Compression zlib4{Compressor::Zlib, 4};
  // This first Remake teaches the reproducer zlib level 4.
  Maker first{plain, {}};
  reproducer.Remake(PrintMadeWith(plain, zlib4), std::ref(first));
  Maker second{plain, {}};
  EXPECT_EQ(reproducer.Remake(PrintMadeWith(plain, zlib4), std::ref(second)), paktool::Remade::Identical);
  // The learned compression matches at once, so it is the only one asked for.
  EXPECT_EQ(second.asked, std::vector<Compression>{zlib4});
}

TEST(DeflatersTest, RemakeOfChangedOrForeignStreamsEndsWithTheDefault) {
  const Bytes plain = Script(40000, 5);
  const paktool::StreamPrint original = PrintMadeWith(plain, {Compressor::Zlib, 9});

  paktool::Reproducer reproducer;
  Bytes edited = plain;
  // Flipping one bit keeps the size but changes the content, so no compression can give the
  // original print.
  edited[100] ^= 1;
  Maker changed{edited, {}};
  EXPECT_EQ(reproducer.Remake(original, std::ref(changed)), paktool::Remade::Changed);
  // The checksum tells an edit at the first try.
  EXPECT_LE(changed.asked.size(), 2u);
  // Once nothing matches, the stream last made is the default one.
  EXPECT_EQ(changed.asked.back(), paktool::DefaultCompression());

  // Same data, a stream no candidate makes (zlib with a small window).
  const Bytes foreign = oc_test::Deflate(plain, 9, 10);
  Maker unmatched{plain, {}};
  EXPECT_EQ(reproducer.Remake(paktool::PrintOf(foreign), std::ref(unmatched)), paktool::Remade::Unmatched);
  EXPECT_EQ(unmatched.asked.back(), paktool::DefaultCompression());
  // Level 9 sits in class 3 of a zlib header, so at least every candidate of that class is tried
  // before giving up.
  EXPECT_GE(unmatched.asked.size(), paktool::CandidatesFor(3).size());
}

}  // namespace
