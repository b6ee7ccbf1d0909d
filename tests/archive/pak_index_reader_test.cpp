// The record reader over paks on disk and in memory: the records and entries
// of every version, and the reason for each pak or record it refuses.
#include "archive/pak_index_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "archive/oc_archive.h"
#include "errors/oc_exception.h"
#include "tests/archive/archive_fixture.h"
#include "tests/support/files.h"
#include "tests/support/pak_variants.h"

namespace {

using archive_test::ArchiveTest;
using archive_test::PakLayout;
using archive_test::TestEntry;
using archive_test::TextOf;
using oc_test::Bytes;
using oc_test::Describe;
using oc_test::kPakVariants;
using oc_test::NoiseBytes;
using oc_test::PakVariant;
using oc_test::WriteFile;

// Three entries per variant; ExpectReadsAll walks every record in index order and then enters and
// reads each one through the same archive.
class PakIndexReaderTest : public ArchiveTest {
 protected:
  // Entries long enough that the enciphered prefix of versions 3 and 4 (16
  // and 1024 bytes) lies inside them.
  std::vector<TestEntry> Entries(const PakVariant& c) const {
    // The last entry is always stored and empty, even in packed variants, so a record of size 0 is
    // entered too: its data size of 0 makes head 0, and both reads ask for zero bytes.
    return {{"cg\\first.bmp", NoiseBytes(1500, 1), c.packed},
            {"script\\a.txt", NoiseBytes(40, 2), c.packed},
            {"empty", {}, false}};
  }

  // Every record of the pak the archive stands on, then each entry entered
  // and read in two parts, twice over.
  static void ExpectReadsAll(OCArchive& pak, const PakVariant& c, const std::vector<TestEntry>& entries) {
    // Calls go in the order ReadHeader, StartRecords, then Next until it returns false, as
    // RefusalOf also keeps; reason() says why a step returned false.
    PakIndexReader reader(pak);
    ASSERT_TRUE(reader.ReadHeader()) << reader.reason();
    EXPECT_EQ(reader.header().version, c.version);
    EXPECT_EQ(reader.header().entryCount, entries.size());
    // StartRecords is called again after Enter has moved the archive onto an entry, so it must
    // restart the walk from the index wherever the archive stands.
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass == 0 ? "first reading" : "read again after entering");
      ASSERT_TRUE(reader.StartRecords()) << reader.reason();
      std::vector<PakIndexEntry> records;
      PakIndexEntry entry;
      // Each entry is given the pak header before Next fills it, here and in every other caller in
      // these tests.
      entry.header = reader.header();
      while (reader.Next(entry)) {
        // The name compared where the index stores it must equal the name read into the entry.
        EXPECT_EQ(reader.StoredName(entry), TextOf(entry.name));
        records.push_back(entry);
      }
      // Next returning false with an empty reason is the clean end of the index, not a refusal.
      EXPECT_EQ(reader.reason(), "");
      ASSERT_EQ(records.size(), entries.size());
      for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(entries[i].name);
        EXPECT_EQ(TextOf(records[i].name), entries[i].name);
        EXPECT_EQ(records[i].IsPacked(), entries[i].packed);
        EXPECT_EQ(reader.ExtentProblem(records[i]), "");
        // After Enter, openedName, Size and Read all answer for that record.
        ASSERT_TRUE(reader.Enter(records[i])) << reader.reason();
        EXPECT_EQ(TextOf(pak.openedName), entries[i].name);
        EXPECT_EQ(pak.Size(), entries[i].data.size());
        Bytes data(entries[i].data.size());
        // Version 3's key does not stay lined up with the position: its
        // entries are read in one read from 0, as the game reads them.
        const std::uint32_t head =
            c.version == 3 ? 0 : std::min<std::uint32_t>(5, static_cast<std::uint32_t>(data.size()));
        std::uint32_t got = pak.Read(head, data.data());
        got += pak.Read(static_cast<std::uint32_t>(data.size()) - head, data.data() + head);
        EXPECT_EQ(got, data.size());
        EXPECT_EQ(data, entries[i].data);
      }
    }
  }
};

// Each variant is read twice: from the buffer through OpenMemory, and from a.pak opened with
// FlagDiskOnly.
TEST_F(PakIndexReaderTest, ReadsAndEntersEveryVersionOnDiskAndInMemory) {
  for (const PakVariant& c : kPakVariants) {
    SCOPED_TRACE(Describe(c));
    const std::vector<TestEntry> entries = Entries(c);
    const Bytes pak = PakLayout(c.version, entries).Build();
    {
      SCOPED_TRACE("in memory");
      OCArchive archive;
      archive.OpenMemory(pak.data(), static_cast<std::uint32_t>(pak.size()));
      ExpectReadsAll(archive, c, entries);
    }
    {
      SCOPED_TRACE("on disk");
      WriteFile("a.pak", pak);
      OCArchive archive;
      // Open returns 1 once the file is open.
      ASSERT_EQ(archive.Open("a.pak", OCArchive::FlagDiskOnly), 1);
      ExpectReadsAll(archive, c, entries);
    }
  }
}

// Where a damaged pak is refused, and the words the refusal must hold.
enum class Stage { Header, Index, Record, Extent };

// build damages the layout and returns the bytes to read; stage is the step expected to refuse
// them; reason is a piece the refusal text must contain.
struct RefusalCase {
  const char* label;
  std::uint32_t version;
  std::function<Bytes(PakLayout&)> build;
  Stage stage;
  const char* reason;
};

// Gives the undamaged bytes.
Bytes Built(PakLayout& layout) { return layout.Build(); }

// Reads the pak up to where it is refused; the reason given there, or "" when
// nothing was refused.
std::string RefusalOf(const Bytes& pak, Stage& stage) {
  OCArchive archive;
  archive.OpenMemory(pak.data(), static_cast<std::uint32_t>(pak.size()));
  PakIndexReader reader(archive);
  // stage is set before each step, so on return it names the step that refused; when nothing is
  // refused it ends at Extent.
  stage = Stage::Header;
  if (!reader.ReadHeader()) return reader.reason();
  stage = Stage::Index;
  if (!reader.StartRecords()) return reader.reason();
  PakIndexEntry entry;
  entry.header = reader.header();
  std::vector<PakIndexEntry> records;
  stage = Stage::Record;
  while (reader.Next(entry)) records.push_back(entry);
  // Extents are checked only after the whole index has been read, so a bad record is reported
  // ahead of a bad extent in an earlier record.
  if (!reader.reason().empty()) return reader.reason();
  stage = Stage::Extent;
  for (const PakIndexEntry& record : records) {
    const std::string problem = reader.ExtentProblem(record);
    // The first problem in index order is the one returned.
    if (!problem.empty()) return problem;
  }
  return "";
}

TEST_F(PakIndexReaderTest, RefusesWhatDoesNotLieInThePakAndSaysWhy) {
  const std::vector<TestEntry> two = {{"first", NoiseBytes(30, 3), false}, {"second", NoiseBytes(30, 4), true}};
  const RefusalCase cases[] = {
      {"cut inside the header", 4,
       [](PakLayout& p) {
         Bytes bytes = p.Build();
         // 100 bytes is too short for a version 4 header, as the expected reason shows.
         bytes.resize(100);
         return bytes;
       },
       Stage::Header, "ends inside the pak header"},
      {"unknown version", 1,
       [](PakLayout& p) {
         Bytes bytes = p.Build();
         // The first byte carries the version, as the expected "unknown pak version 9" shows.
         bytes[0] = 9;
         return bytes;
       },
       Stage::Header, "unknown pak version 9"},
      {"packed index past the end", 2,
       [](PakLayout& p) {
         // The expected message places the packed index at offset 276 of this version 2 pak, so
         // 5000 bytes from there run past the end.
         p.header.packedIndexSize = 5000;
         return p.Build();
       },
       Stage::Index, "packed index (5000 bytes at offset 276) runs past the end of the file"},
      {"empty index", 3,
       [](PakLayout& p) {
         p.header.indexSize = 0;
         return p.Build();
       },
       Stage::Index, "indexSize 0"},
      {"index size no stream can give", 1,
       [](PakLayout& p) {
         // One byte more than a packed index of this length can inflate to, so the index is
         // refused before anything is inflated.
         p.header.indexSize = static_cast<std::uint32_t>(p.header.packedIndexSize * kDeflateMaxRatio + 1);
         return p.Build();
       },
       Stage::Index, "cannot come from a packed index"},
      {"more records than the index holds", 4,
       [](PakLayout& p) {
         // Two records but a count of 3: the third is read from past the end of the index.
         p.header.entryCount = 3;
         return p.Build();
       },
       Stage::Record, "record 3 of 3 runs past the end of the index"},
      {"name longer than the index", 3,
       [](PakLayout& p) {
         p.records[1].nameLength = 1000;
         p.UpdateCounts();
         return p.Build();
       },
       Stage::Record, "record 2 of 2 runs past the end of the index"},
      {"version 0 record past the file", 0,
       [](PakLayout& p) {
         Bytes bytes = p.Build();
         // The version 0 pak is cut short so that its second record runs past the end of the file.
         bytes.resize(8 + 4 + 5 + 12 + 10);
         return bytes;
       },
       Stage::Record, "record 2 of 2 runs past the end of the file"},
      {"stored data past the file", 1,
       [](PakLayout& p) {
         p.records[0].size = 100000;
         p.UpdateCounts();
         return p.Build();
       },
       Stage::Extent, "its data (100000 bytes at offset"},
      {"packed data past the file", 2,
       [](PakLayout& p) {
         p.records[1].packedSize = 100000;
         p.UpdateCounts();
         return p.Build();
       },
       Stage::Extent, "its packed data (100000 bytes"},
      {"size no stream can give", 4,
       [](PakLayout& p) {
         p.records[1].size = static_cast<std::uint32_t>(p.records[1].packedSize * kDeflateMaxRatio + 1);
         p.UpdateCounts();
         return p.Build();
       },
       Stage::Extent, "cannot come from"},
      {"data beyond 2 GiB", 1,
       [](PakLayout& p) {
         // The data crosses 2 GiB: 0x7FFFFFF0 plus 30 bytes ends at 0x8000000E.
         p.records[0].dataOffset = 0x7FFFFFF0u;
         p.UpdateCounts();
         return p.Build();
       },
       Stage::Extent, "beyond the 2 GiB"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<TestEntry> entries = two;
    // Version 0 has no packed entries, so the second entry is stored there.
    if (c.version == 0) entries[1].packed = false;
    PakLayout layout(c.version, entries);
    Stage stage = Stage::Header;
    const std::string reason = RefusalOf(c.build(layout), stage);
    EXPECT_EQ(stage, c.stage) << reason;
    // Only a piece of the reason is matched, since some messages carry offsets after it.
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  }
  // The undamaged paks pass every stage.
  for (std::uint32_t version = 0; version <= 4; ++version) {
    std::vector<TestEntry> entries = two;
    if (version == 0) entries[1].packed = false;
    PakLayout layout(version, entries);
    Stage stage = Stage::Header;
    // Any refusal at any stage would give a non-empty reason here.
    EXPECT_EQ(RefusalOf(Built(layout), stage), "") << version;
  }
}

// A packed index of no bytes throws in StartRecords; an entry stream of no bytes passes
// ExtentProblem and throws only in Enter.
TEST_F(PakIndexReaderTest, StreamsOfNoBytesAreTheDecompressionError) {
  for (std::uint32_t version = 1; version <= 4; ++version) {
    SCOPED_TRACE(version);
    PakLayout noIndex(version, {{"x", NoiseBytes(10, 5), true}});
    noIndex.header.packedIndexSize = 0;
    const Bytes noIndexBytes = noIndex.Build();
    OCArchive archive;
    archive.OpenMemory(noIndexBytes.data(), static_cast<std::uint32_t>(noIndexBytes.size()));
    PakIndexReader reader(archive);
    ASSERT_TRUE(reader.ReadHeader());
    EXPECT_THROW(reader.StartRecords(), OCErrorException);

    PakLayout noStream(version, {{"x", NoiseBytes(10, 5), true}});
    noStream.records[0].packedSize = 0;
    noStream.UpdateCounts();
    const Bytes noStreamBytes = noStream.Build();
    // The same archive is pointed at the second pak's buffer.
    archive.OpenMemory(noStreamBytes.data(), static_cast<std::uint32_t>(noStreamBytes.size()));
    PakIndexReader entryReader(archive);
    ASSERT_TRUE(entryReader.ReadHeader());
    ASSERT_TRUE(entryReader.StartRecords());
    // The record is read into the entry the archive itself holds, and that entry is the one
    // entered.
    PakIndexEntry& entry = *archive.entry;
    entry.header = entryReader.header();
    ASSERT_TRUE(entryReader.Next(entry));
    // Zero packed bytes lie inside the file, so the extent check passes; the failure comes only
    // when the empty stream is inflated.
    EXPECT_EQ(entryReader.ExtentProblem(entry), "");
    EXPECT_THROW(entryReader.Enter(entry), OCErrorException);
  }
}

}  // namespace
