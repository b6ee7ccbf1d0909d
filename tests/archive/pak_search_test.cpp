// The pak search through Open: every pak version, the order of paks, name
// matching, and what a pak that is passed over leaves behind.
#include "archive/pak_search.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "archive/oc_archive.h"
#include "archive/pak_format.h"
#include "errors/oc_exception.h"
#include "platform/seams.h"
#include "tests/archive/archive_fixture.h"
#include "tests/support/files.h"
#include "tests/support/pak_variants.h"

namespace {

using archive_test::ArchiveTest;
using archive_test::BuildTestPak;
using archive_test::PakLayout;
using archive_test::TestEntry;
using archive_test::TextOf;
using oc_test::Bytes;
using oc_test::Describe;
using oc_test::kPakVariants;
using oc_test::NoiseBytes;
using oc_test::PakVariant;
using oc_test::ToBytes;
using oc_test::WriteFile;
namespace fs = std::filesystem;

class PakSearchTest : public ArchiveTest {
 protected:
  std::string Opened(const char* name) {
    OCArchive archive;
    if (archive.Open(name, 0) == 0) return "<none>";
    return ReadAll(archive);
  }
};

TEST_F(PakSearchTest, EveryVersionServesStoredAndPackedEntries) {
  for (const PakVariant& c : kPakVariants) {
    SCOPED_TRACE(Describe(c));
    const Bytes before = NoiseBytes(50, 20);
    const Bytes wanted = NoiseBytes(1500, c.version + 30);
    WriteFile("game.pak", BuildTestPak(c.version, {{"script\\before.ini", before, c.packed},
                                                   {"script\\wanted.bin", wanted, c.packed},
                                                   {"script\\after.ini", ToBytes("after"), c.packed}}));
    OCArchive archive;
    ASSERT_EQ(archive.Open("script/wanted.bin", 0), 1);
    EXPECT_EQ(TextOf(archive.openedName), "script\\wanted.bin");
    EXPECT_EQ(TextOf(archive.requestName), RootPath() + "\\game.pak");
    EXPECT_EQ(archive.inPak, 1u);
    EXPECT_EQ(archive.inMemory, c.packed ? 1u : 0u);
    EXPECT_EQ(archive.entryPacked != 0, c.packed);
    EXPECT_NE(archive.file, nullptr);
    EXPECT_EQ(archive.position, 0);
    EXPECT_EQ(archive.entry->header.version, c.version);
    EXPECT_EQ(archive.Size(), wanted.size());
    EXPECT_EQ(ReadBytes(archive), wanted);
    if (!c.packed) {
      EXPECT_NE(archive.baseOffset, 0);
    }
  }
}

TEST_F(PakSearchTest, PaksAreTriedInCaseInsensitiveNameOrder) {
  struct OrderCase {
    const char* first;
    const char* second;
  };
  const OrderCase cases[] = {{"A.pak", "b.pak"}, {"a.pak", "B.pak"}, {"a1.pak", "A2.pak"}};
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.first);
    for (const auto& item : fs::directory_iterator(root_)) fs::remove_all(item.path());
    // Written in reverse so that no listing order of the file system helps.
    WriteFile(c.second, BuildTestPak(1, {{"same.txt", ToBytes("second")}}));
    WriteFile(c.first, BuildTestPak(2, {{"same.txt", ToBytes("first")}}));
    EXPECT_EQ(Opened("same.txt"), "first");
  }
}

TEST_F(PakSearchTest, FirstRecordWhoseNameBeginsWithTheRequestWins) {
  WriteFile("data.pak", BuildTestPak(3, {{"script\\product.ini.bak", ToBytes("backup")},
                                         {"script\\product.ini", ToBytes("real")},
                                         {"\x82\x60\x82\x61.txt", ToBytes("full-width")},
                                         {"\x95\x5C\\x.txt", ToBytes("kanji dir")}}));
  struct MatchCase {
    const char* request;
    const char* expected;
  };
  const MatchCase cases[] = {
      {"script\\product.ini", "backup"},      {"script\\PRODUCT.INI", "backup"},      {"SCRIPT/product.ini", "backup"},
      {"script\\\\product.ini", "backup"},    {"script\\product.ini.bak2", "<none>"}, {"script\\product.inx", "<none>"},
      {"\x82\x81\x82\x82.txt", "full-width"},  // full-width small letters match capitals
      {"\x95\x5C\\x.txt", "kanji dir"},       {"\x95\x5C\\\\x.txt", "kanji dir"},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(Opened(c.request), c.expected);
  }
}

TEST_F(PakSearchTest, EmptyRequestOpensTheFirstRecordOfTheFirstPakThatHasOne) {
  PakLayout empty(2, {});
  WriteFile("a.pak", empty.Build());
  WriteFile("b.pak", BuildTestPak(0, {{"first", ToBytes("1")}, {"second", ToBytes("2")}}));
  OCArchive archive;
  ASSERT_EQ(SearchPakDirectory(archive, RootPath().c_str(), ""), 1);
  EXPECT_EQ(TextOf(archive.openedName), "first");
}

TEST_F(PakSearchTest, DirectoryWithPakNameAndFilesWithOtherEndingsArePassedOver) {
  fs::create_directories("a.pak");
  WriteFile("a.pak/inner.pak", BuildTestPak(1, {{"x.txt", ToBytes("inner")}}));
  // Not ".pakx": Windows matches "*.pak" against short 8.3 names as well.
  WriteFile("b.pa", BuildTestPak(1, {{"x.txt", ToBytes("pa")}}));
  WriteFile("b.pak.bak", BuildTestPak(1, {{"x.txt", ToBytes("bak")}}));
  WriteFile("c.pak", BuildTestPak(1, {{"x.txt", ToBytes("right")}}));
  EXPECT_EQ(Opened("x.txt"), "right");
}

TEST_F(PakSearchTest, AMissFirstLeavesNoTraceOfThatPak) {
  WriteFile("a.pak", BuildTestPak(4, {{"other.bin", NoiseBytes(200, 40), true}}, "secret", 99));
  WriteFile("b.pak", BuildTestPak(0, {{"wanted.txt", ToBytes("zero")}}));
  OCArchive archive;
  ASSERT_EQ(archive.Open("wanted.txt", 0), 1);
  EXPECT_EQ(TextOf(archive.requestName), RootPath() + "\\b.pak");
  EXPECT_EQ(TextOf(archive.openedName), "wanted.txt");
  EXPECT_EQ(archive.entry->header.version, 0u);
  EXPECT_EQ(archive.entry->header.sizeKey, 0u);
  EXPECT_EQ(archive.entry->packed, 0u);
  EXPECT_EQ(archive.entry->packedSize, 0u);
  EXPECT_EQ(archive.entryPacked, 0u);
  EXPECT_EQ(archive.inMemory, 0u);
  EXPECT_EQ(ReadAll(archive), "zero");
}

TEST_F(PakSearchTest, MissEverywhereLeavesNothingOpen) {
  WriteFile("a.pak", BuildTestPak(4, {{"other.bin", ToBytes("o"), true}}));
  OCArchive archive;
  EXPECT_EQ(SearchPakDirectory(archive, RootPath().c_str(), "wanted"), 0);
  ExpectNothingOpen(archive);
  EXPECT_EQ(archive.entry->packed, 0u);
  EXPECT_EQ(archive.openedName.data, nullptr);
}

TEST_F(PakSearchTest, DirectoryIsTakenWithOrWithoutItsTrailingSeparator) {
  fs::create_directories("sub");
  WriteFile("sub/d.pak", BuildTestPak(1, {{"in-sub", ToBytes("s")}}));
  for (const std::string& dir : {RootPath() + "\\sub", RootPath() + "\\sub\\", std::string("sub")}) {
    SCOPED_TRACE(dir);
    OCArchive archive;
    ASSERT_EQ(SearchPakDirectory(archive, dir.c_str(), "in-sub"), 1);
    EXPECT_EQ(TextOf(archive.requestName), dir.back() == '\\' ? dir + "d.pak" : dir + "\\d.pak");
  }
  OCArchive archive;
  EXPECT_EQ(SearchPakDirectory(archive, (RootPath() + "\\nothere").c_str(), "in-sub"), 0);
}

TEST_F(PakSearchTest, PathExistsAnswersForFilesAndDirectories) {
  WriteFile("file.txt", ToBytes("f"));
  struct ExistsCase {
    std::string path;
    std::int32_t exists;
  };
  const ExistsCase cases[] = {
      {RootPath(), 1}, {RootPath() + "\\file.txt", 1}, {"file.txt", 1}, {RootPath() + "\\missing", 0}, {"", 0},
  };
  for (const ExistsCase& c : cases) EXPECT_EQ(PathExists(c.path.c_str()), c.exists) << c.path;
}

TEST_F(PakSearchTest, PaksOfUnknownVersionOrEmptyIndexArePassedOver) {
  PakLayout unknown(1, {{"x", ToBytes("unknown")}});
  Bytes unknownBytes = unknown.Build();
  unknownBytes[0] = 5;
  WriteFile("a.pak", unknownBytes);
  PakLayout emptyIndex(1, {{"x", ToBytes("empty index")}});
  emptyIndex.header.indexSize = 0;
  WriteFile("b.pak", emptyIndex.Build());
  WriteFile("c.pak", BuildTestPak(1, {{"x", ToBytes("good")}}));
  EXPECT_EQ(Opened("x"), "good");
}

TEST_F(PakSearchTest, IndexPagesThatCannotBeCommittedThrowTheStatus) {
  WriteFile("a.pak", BuildTestPak(1, {{"x", ToBytes("good")}}));
  platform::seams::FailNextVirtualAllocs(1);
  OCArchive archive;
  try {
    archive.Open("x", 0);
    FAIL() << "no throw";
  } catch (platform::NativeDWORD status) {
    EXPECT_EQ(status, 0xC0000017u);
  }
}

TEST_F(PakSearchTest, ImplausibleIndexSizeCommitsNoPages) {
  PakLayout huge(1, {{"x", ToBytes("huge")}});
  huge.header.indexSize = 0xFFFFFFF0u;
  WriteFile("a.pak", huge.Build());
  // Had the pak asked for pages, this failure would have been thrown.
  platform::seams::FailNextVirtualAllocs(1);
  OCArchive archive;
  EXPECT_NO_THROW(EXPECT_EQ(archive.Open("x", 0), 0));
  platform::seams::FailNextVirtualAllocs(0);
  ExpectNothingOpen(archive);
}

TEST_F(PakSearchTest, IndexOrEntryThatDoesNotInflateRaisesTheDecompressionError) {
  PakLayout badIndex(1, {{"x", ToBytes("x")}});
  Bytes badIndexBytes = badIndex.Build();
  badIndexBytes[16 + badIndex.header.packedIndexSize - 1] ^= 0xFF;  // Adler-32 of the index
  PakLayout badEntry(2, {{"x", NoiseBytes(100, 50), true}});
  Bytes badEntryBytes = badEntry.Build();
  badEntryBytes.back() ^= 0xFF;  // Adler-32 of the entry
  for (const Bytes& pak : {badIndexBytes, badEntryBytes}) {
    WriteFile("a.pak", pak);
    OCArchive archive;
    try {
      archive.Open("x", 0);
      ADD_FAILURE() << "no decompression error";
    } catch (const OCErrorException& error) {
      EXPECT_EQ(TextOf(error.message), "データ解凍に失敗しました。");
    }
  }
}

// Another tool may give indexSize room to spare: the rest of the pages stays
// zero and the records come from what inflated.
TEST_F(PakSearchTest, IndexThatInflatesShortOfItsSizeServesEveryEntry) {
  for (const auto [version, packed] : kPakVariants) {
    if (version == 0) continue;  // no packed index to inflate
    SCOPED_TRACE(Describe({version, packed}));
    const Bytes first = NoiseBytes(700, version);
    const Bytes second = NoiseBytes(1200, version + 10);
    PakLayout layout(version, {{"first.bin", first, packed}, {"second.bin", second, packed}});
    layout.header.indexSize += 4096;
    WriteFile("a.pak", layout.Build());
    for (const auto& [name, data] : {std::pair{"first.bin", first}, std::pair{"second.bin", second}}) {
      OCArchive archive;
      ASSERT_EQ(archive.Open(name, 0), 1) << name;
      EXPECT_EQ(ReadBytes(archive), data) << name;
    }
    // A record counted but not inflated is not read from the zero pages.
    layout.header.entryCount = 3;
    WriteFile("a.pak", layout.Build());
    OCArchive archive;
    ASSERT_EQ(archive.Open("second.bin", 0), 1);
    EXPECT_EQ(ReadBytes(archive), second);
    EXPECT_EQ(archive.Open("absent", 0), 0);
    ExpectNothingOpen(archive);
  }
}

TEST_F(PakSearchTest, StreamOfNoBytesRaisesTheDecompressionErrorAndAShortEntryIsPassedOver) {
  for (std::uint32_t version = 1; version <= 4; ++version) {
    SCOPED_TRACE(version);
    PakLayout noIndex(version, {{"x", NoiseBytes(100, 50), true}});
    noIndex.header.packedIndexSize = 0;
    PakLayout noEntryStream(version, {{"x", NoiseBytes(100, 50), true}});
    noEntryStream.records[0].packedSize = 0;
    noEntryStream.UpdateCounts();
    for (const PakLayout* layout : {&noIndex, &noEntryStream}) {
      WriteFile("a.pak", layout->Build());
      OCArchive archive;
      try {
        archive.Open("x", 0);
        ADD_FAILURE() << "no decompression error";
      } catch (const OCErrorException& error) {
        EXPECT_EQ(TextOf(error.message), "データ解凍に失敗しました。");
      }
    }
    // An entry that inflates to less than its size: the next pak serves it.
    PakLayout shortEntry(version, {{"x", NoiseBytes(100, 50), true}});
    shortEntry.records[0].size += 1;
    shortEntry.UpdateCounts();
    WriteFile("a.pak", shortEntry.Build());
    WriteFile("b.pak", BuildTestPak(version, {{"x", ToBytes("whole")}}));
    EXPECT_EQ(Opened("x"), "whole");
    std::filesystem::remove(root_ / "b.pak");
  }
}

// A backslash inside a POSIX file name: the listing shows the file, but the
// archive's path names a folder "a" instead, so nobody, root included, can
// open the pak by that name. Unlike permissions, this holds for root too.
TEST_F(PakSearchTest, PakThatCannotBeOpenedIsPassedOverAfterIgnore) {
  WriteFile("a\\b.pak", BuildTestPak(1, {{"x", ToBytes("unreachable")}}));
  if (!fs::is_regular_file(root_ / "a\\b.pak") || fs::exists(root_ / "a")) {
    GTEST_SKIP() << "this file system takes a backslash in a name for a separator";
  }
  WriteFile("b.pak", BuildTestPak(1, {{"x", ToBytes("open")}}));
  OCArchive archive;
  ASSERT_EQ(archive.Open("x", 0), 1);
  EXPECT_EQ(ReadAll(archive), "open");
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0].text, "ファイル " + RootPath() + "\\a\\b.pak が開けません。");
}

// Names where matching could go wrong: trail bytes in the ASCII letter range
// and 0x5C, full-width letters, a lone lead byte at the end of a key.
const char* const kMatchNames[] = {"",
                                   "a",
                                   "A",
                                   "cg\\EV01.bmp",
                                   "cg\\ev01.bmp.old",
                                   "cg\\ev01",
                                   "\x95\x5C",         // a character whose trail byte is 0x5C
                                   "\x95\x5C\\a.txt",  // ...then a real separator
                                   "\x95\x5C\x5C"
                                   "a",         // the same trail, then "\"
                                   "\x83\x41",  // trail byte in the range of "A"
                                   "\x83\x61",  // trail byte in the range of "a"
                                   "\x82\x60",  // full-width capital A
                                   "\x82\x81",  // full-width small a
                                   "\x82\x60x",
                                   "\x82",  // a lead byte alone at the end
                                   "\x82"
                                   "a",
                                   "Z\x82\x79",
                                   "z\x82\x9A"};

// The folded form must agree with the match for every pair.
TEST(PakNameFoldTest, PrefixOfTheFoldIsExactlyTheMatch) {
  for (const char* key : kMatchNames) {
    for (const char* name : kMatchNames) {
      SCOPED_TRACE(testing::Message() << "key " << testing::PrintToString(std::string(key)) << ", name "
                                      << testing::PrintToString(std::string(name)));
      TextString keyText;
      keyText.Assign(key);
      const std::string foldedKey = PakNameFold(key);
      const bool prefix = PakNameFold(name).compare(0, foldedKey.size(), foldedKey) == 0;
      EXPECT_EQ(prefix, PakNameMatches(keyText, name));
    }
  }
}

// A name compared where the index stores it (no terminator, bytes of the
// record's numbers after it, perhaps a NUL inside) matches exactly when the
// name read into a string does.
TEST(PakNameFoldTest, StoredNameMatchesAsTheNameReadIntoAString) {
  for (const char* key : kMatchNames) {
    TextString keyText;
    keyText.Assign(key);
    for (const char* name : kMatchNames) {
      for (const std::string& after :
           {std::string(), std::string("\0tail", 5), std::string("\x82"), std::string("x")}) {
        // What follows the name inside the stored bytes, and what follows the stored bytes in the index.
        for (const std::string& numbers : {std::string("\x00\x01", 2), std::string("A\x5C")}) {
          const std::string stored = std::string(name) + after;
          const std::string index = stored + numbers;
          SCOPED_TRACE(testing::Message() << "key " << testing::PrintToString(std::string(key)) << ", stored "
                                          << testing::PrintToString(stored));
          TextString read;
          read.AssignRange(stored.data(), static_cast<std::int32_t>(stored.size()));
          EXPECT_EQ(PakStoredNameMatches(keyText, std::string_view(index.data(), stored.size())),
                    PakNameMatches(keyText, read.data));
        }
      }
    }
  }
}

}  // namespace
