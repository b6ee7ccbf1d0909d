// pak extract: hostile names stay inside the directory, files are not
// overwritten by surprise, patterns match as the game compares names.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <tuple>

#include "tests/tools/pak_tool_harness.h"

namespace {

using oc_test::ReadFile;
using paktest::U8;

// Fixture for extract tests: each test writes its own pak from a list of entry names through
// WritePak and then runs the tool on it.
class ExtractTest : public paktest::PakToolTest {
 protected:
  // Builds a version 4 pak whose entries carry the data "data of " plus their name, so any
  // extracted file shows which entry it came from. The entries are written to the test folder in
  // the order given.
  void WritePak(const std::string& file, const std::vector<std::string>& names) {
    PakContents contents;
    contents.version = 4;
    for (const std::string& name : names) {
      PakEntryContents entry;
      entry.name = name;
      const std::string data = "data of " + name;
      entry.data.assign(data.begin(), data.end());
      // The packed flag follows the name's byte count, so one pak mixes packed and stored entries:
      // "cg\\two.bmp" has 10 bytes and is packed, "b.txt" has 5 and is stored.
      entry.packed = name.size() % 2 == 0;
      contents.entries.push_back(entry);
    }
    oc_test::WriteFile(Path(file), BuildPak(contents));
  }
};

TEST_F(ExtractTest, UnsafeNamesAreRefusedWhileTheOthersAreExtracted) {
  WritePak("hostile.pak", {"..\\evil.txt", "\\abs.txt", "C:\\drive.txt", "ok\\fine.txt", "a\\..\\..\\up.txt",
                           "表\\ソ.txt", "C:relative.txt"});
  const paktest::RunResult run = Pak({"extract", PathText("hostile.pak"), "-o", PathText("out/inner")});
  // Exit code 1 is expected because some entries were refused even though the others were
  // extracted.
  EXPECT_EQ(run.code, 1);
  for (const char* refused : {"..\\evil.txt", "\\abs.txt", "C:\\drive.txt", "a\\..\\..\\up.txt", "C:relative.txt"}) {
    // Each refused name must appear in single quotes in stderr, so the check is that a message
    // names it, not only that the run failed.
    EXPECT_NE(run.err.find(std::string("'") + refused + "'"), std::string::npos) << refused << "\n" << run.err;
  }
  // The backslash in an entry name becomes a folder, and the data shows that the right entry
  // landed there.
  EXPECT_EQ(ReadFile(Path("out/inner/ok/fine.txt")), "data of ok\\fine.txt");
  EXPECT_EQ(ReadFile(Path(U8(u8"out/inner/表/ソ.txt"))), "data of 表\\ソ.txt");
  // These are the places the refused names would reach from out/inner or from the test folder if
  // they had been followed.
  for (const char* outside : {"out/evil.txt", "evil.txt", "up.txt", "out/up.txt", "out/inner/drive.txt"}) {
    EXPECT_FALSE(std::filesystem::exists(Path(outside))) << outside;
  }
  // This path is not passed through Path(), so it is the filesystem root, where a leading
  // backslash taken as root would write.
  EXPECT_FALSE(std::filesystem::exists("/abs.txt"));
}

// Entries that land on one file (letter case aside, or on the manifest) are
// said and left out; the manifest still lists every entry in index order,
// without a path for those left out.
TEST_F(ExtractTest, EntriesLandingOnOneFileAreLeftOutAndTheManifestListsThemAll) {
  // "dir\\a.txt" lands on the same file as the earlier "Dir\\A.txt" once letter case is set aside,
  // and ".PAK-manifest.json" lands on the manifest's own file. The earlier entry in index order is
  // the one extracted.
  WritePak("a.pak", {"Dir\\A.txt", "b.txt", "dir\\a.txt", ".PAK-manifest.json", "DIR\\b.txt"});
  const paktest::RunResult run = Pak({"extract", PathText("a.pak"), "-o", PathText("out")});
  EXPECT_EQ(run.code, 1);
  for (const char* left : {"'dir\\a.txt' not extracted", "'.PAK-manifest.json' not extracted"}) {
    EXPECT_NE(run.err.find(left), std::string::npos) << left << "\n" << run.err;
  }
  EXPECT_EQ(ReadFile(Path("out/Dir/A.txt")), "data of Dir\\A.txt");
  EXPECT_EQ(ReadFile(Path("out/DIR/b.txt")), "data of DIR\\b.txt");

  const nlohmann::json manifest = nlohmann::json::parse(ReadFile(Path("out/.pak-manifest.json")));
  const nlohmann::json& entries = manifest.at("entries");
  ASSERT_EQ(entries.size(), 5u);
  // The manifest paths use forward slashes, and JSON null marks each entry that was left out.
  const std::vector<std::tuple<std::string, nlohmann::json>> expected = {{"Dir\\A.txt", "Dir/A.txt"},
                                                                         {"b.txt", "b.txt"},
                                                                         {"dir\\a.txt", nullptr},
                                                                         {".PAK-manifest.json", nullptr},
                                                                         {"DIR\\b.txt", "DIR/b.txt"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(entries[i].at("name"), std::get<0>(expected[i])) << i;
    // Comparing against nlohmann::json makes nullptr match a JSON null and not a missing key.
    EXPECT_EQ(entries[i].at("path"), std::get<1>(expected[i])) << i;
  }
}

TEST_F(ExtractTest, ExistingFilesAreKeptUnlessOverwriteIsGiven) {
  WritePak("a.pak", {"one.txt", "two.txt"});
  ASSERT_EQ(Pak({"extract", PathText("a.pak"), "-o", PathText("out")}).code, 0);
  // A user edit is simulated, so a second extract must not silently undo it.
  oc_test::WriteFile(Path("out/one.txt"), "edited");

  const paktest::RunResult again = Pak({"extract", PathText("a.pak"), "-o", PathText("out")});
  // The second run exits 1 and names the kept file in quotes.
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.err.find("'one.txt'"), std::string::npos) << again.err;
  EXPECT_EQ(ReadFile(Path("out/one.txt")), "edited");

  // --overwrite replaces the kept file with the entry's data and exits 0.
  EXPECT_EQ(Pak({"extract", PathText("a.pak"), "-o", PathText("out"), "--overwrite"}).code, 0);
  EXPECT_EQ(ReadFile(Path("out/one.txt")), "data of one.txt");
}

TEST_F(ExtractTest, KeptFilesAreSummedUpInOneLine) {
  std::vector<std::string> names;
  // There are 34 names from f100.txt to f133.txt. The three-digit numbers give names of equal
  // length in a predictable order for the summary.
  for (int i = 0; i < 34; ++i) names.push_back("f" + std::to_string(100 + i) + ".txt");
  WritePak("a.pak", names);
  // --no-manifest keeps the manifest out of both runs, so the only kept files are the 34 entries.
  ASSERT_EQ(Pak({"extract", PathText("a.pak"), "-o", PathText("out"), "--no-manifest"}).code, 0);
  const paktest::RunResult again = Pak({"extract", PathText("a.pak"), "-o", PathText("out"), "--no-manifest"});
  EXPECT_EQ(again.code, 1);
  const std::string first = again.err.substr(0, again.err.find('\n'));
  // The summary quotes the first three names and counts the rest: 34 - 3 = 31.
  EXPECT_EQ(first,
            "pak: 34 files kept, as they exist: 'f100.txt', 'f101.txt', 'f102.txt' and 31 more; use --overwrite to "
            "replace them");
  EXPECT_EQ(std::count(again.err.begin(), again.err.end(), '\n'), 2) << again.err;  // and the count extracted
}

// A rerun without --overwrite keeps the manifest; one written while files
// are kept still records their packed streams, so the rebuild is exact.
TEST_F(ExtractTest, TheManifestIsKeptAndNeverLosesTheStreamsOfKeptFiles) {
  WritePak("a.pak", {"script\\one.txt", "script\\three.txt", "cg\\two.bmp"});
  ASSERT_EQ(Pak({"extract", PathText("a.pak"), "-o", PathText("out")}).code, 0);
  const std::string manifest = ReadFile(Path("out/.pak-manifest.json"));
  // The manifest is replaced by "{}" to tell whether the rerun keeps it or rewrites it.
  oc_test::WriteFile(Path("out/.pak-manifest.json"), "{}");

  const paktest::RunResult kept = Pak({"extract", PathText("a.pak"), "-o", PathText("out")});
  EXPECT_EQ(kept.code, 1);
  EXPECT_NE(kept.err.find(".pak-manifest.json exists and was kept; use --overwrite to replace it"), std::string::npos)
      << kept.err;
  EXPECT_EQ(ReadFile(Path("out/.pak-manifest.json")), "{}");

  std::filesystem::remove(Path("out/.pak-manifest.json"));
  // With the manifest gone, the rerun writes it again even though every entry file is kept. The
  // new manifest must equal the first one byte for byte.
  const paktest::RunResult rewritten = Pak({"extract", PathText("a.pak"), "-o", PathText("out")});
  EXPECT_EQ(rewritten.code, 1);  // the files are kept
  EXPECT_EQ(ReadFile(Path("out/.pak-manifest.json")), manifest);
  EXPECT_EQ(rewritten.err.find("byte for byte"), std::string::npos) << rewritten.err;

  // Creating from the rewritten manifest reproduces the original pak exactly, which shows that the
  // kept files' packed streams were recorded.
  ASSERT_EQ(Pak({"create", PathText("again.pak"), "--manifest", PathText("out/.pak-manifest.json")}).code, 0);
  EXPECT_EQ(ReadFile(Path("again.pak")), ReadFile(Path("a.pak")));
}

// Every version this tool makes comes back without the note that the
// manifest cannot rebuild the pak byte for byte.
TEST_F(ExtractTest, NoLayoutNoteForPaksThisToolMade) {
  oc_test::WriteFile(Path("src/script/a.txt"), paktest::Text(3000));
  oc_test::WriteFile(Path("src/b.bin"), "tiny");
  // Each format from 0 to 4 is made by create itself, with "-q" to quiet its output, and then
  // extracted into a folder of its own.
  for (const char* version : {"0", "1", "2", "3", "4"}) {
    const std::string pak = std::string("v") + version + ".pak";
    ASSERT_EQ(Pak({"create", PathText(pak), "--format", version, "-C", PathText("src"), "script", "b.bin", "-q"}).code,
              0);
    const paktest::RunResult run = Pak({"extract", PathText(pak), "-o", PathText(std::string("out") + version)});
    EXPECT_EQ(run.code, 0) << version << run.err;
    EXPECT_EQ(run.err.find("byte for byte"), std::string::npos) << version << "\n" << run.err;
  }
}

TEST_F(ExtractTest, ToStdoutWritesTheFirstEntryOfThatNameAsBytes) {
  PakContents contents;
  // The pak is version 3 and carries a key text, so -O is tried on that layout and not on the
  // fixture's version 4 paks.
  contents.version = 3;
  contents.keyText = "key";
  std::string binary;
  // i * 7 wraps modulo 256, and because 7 is odd each run of 256 values covers every byte value.
  // The CR LF, LF and 0x1A at the end would change under any text-mode translation of stdout.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>(i * 7);
  binary += "\r\n\n\x1a";
  // The entries are a name that has the request as a prefix, the target in other letter case, and
  // a later exact-case match. Only the middle entry is the first to match the whole name under the
  // game's comparison.
  for (const auto& [name, data, packed] :
       {std::tuple<std::string, std::string, bool>{"script\\a.txt.old", "old", false},
        {"Script\\A.TXT", binary, true},
        {"script\\a.txt", "second", false}}) {
    PakEntryContents entry;
    entry.name = name;
    entry.data.assign(data.begin(), data.end());
    entry.packed = packed;
    contents.entries.push_back(entry);
  }
  oc_test::WriteFile(Path("a.pak"), BuildPak(contents));
  // A forward slash and mixed case must both select "Script\\A.TXT".
  for (const char* request : {"script/a.txt", "SCRIPT\\a.TXT"}) {
    const paktest::RunResult run = Pak({"extract", PathText("a.pak"), request, "-O"});
    EXPECT_EQ(run.code, 0) << request << run.err;
    EXPECT_EQ(run.out, binary) << request;  // not the prefix match, not the later one
    EXPECT_EQ(run.err, "") << request;
  }
  // "-" is no file name here: nothing is created under it.
  EXPECT_EQ(Pak({"extract", PathText("a.pak"), "-o", "-", "script/a.txt", "-O"}).code, 2);
  // The folder "-" is checked both in the test folder and in the process's current directory.
  EXPECT_FALSE(std::filesystem::exists(Path("-")));
  EXPECT_FALSE(std::filesystem::exists("-"));
}

TEST_F(ExtractTest, PatternsSelectEntriesAsTheGameComparesNames) {
  WritePak("a.pak", {"cg\\表ソ.txt", "cg\\a.bin", "script\\x.ini", "CG\\B.TXT"});
  struct Case {
    std::string pattern;
    std::vector<std::string> extracted;  // UTF-8 paths below out/
  };
  const Case cases[] = {{"cg/*.txt", {U8(u8"cg/表ソ.txt"), "CG/B.TXT"}},
                        {U8(u8"CG\\?ソ.TXT"), {U8(u8"cg/表ソ.txt")}},
                        {"*.ini", {"script/x.ini"}}};
  const std::vector<std::string> all = {U8(u8"cg/表ソ.txt"), "cg/a.bin", "script/x.ini", "CG/B.TXT"};
  int round = 0;
  for (const Case& c : cases) {
    // Each case gets a new output folder, so files from an earlier pattern do not count.
    const std::string out = "out" + std::to_string(round++);
    ASSERT_EQ(Pak({"extract", PathText("a.pak"), "-o", PathText(out), c.pattern}).code, 0) << c.pattern;
    for (const std::string& path : all) {
      const bool wanted = std::find(c.extracted.begin(), c.extracted.end(), path) != c.extracted.end();
      EXPECT_EQ(std::filesystem::exists(Path(out + "/" + path)), wanted) << c.pattern << " " << path;
    }
    // No manifest is written when patterns select only part of the pak.
    EXPECT_FALSE(std::filesystem::exists(Path(out + "/.pak-manifest.json")));
  }
}

TEST_F(ExtractTest, ListShowsNamesThatAreNotCodePage932EscapedWithTheirBytes) {
  // The name holds bytes that do not form code page 932 text.
  WritePak("a.pak", {"bad\x81\x20name"});
  const paktest::RunResult run = Pak({"list", PathText("a.pak"), "--json"});
  ASSERT_EQ(run.code, 0) << run.err;
  const nlohmann::json entry = nlohmann::json::parse(run.out).at("entries").at(0);
  // The unreadable byte is shown as %81 while the space after it stays as it is. nameHex gives all
  // nine bytes of the name in uppercase hex.
  EXPECT_EQ(entry.at("name"), "bad%81 name") << run.out;
  EXPECT_EQ(entry.at("nameHex"), "62616481206E616D65") << run.out;
}

}  // namespace
