// pak cat and pak locate resolve names exactly as the launcher's OCArchive.
#include <nlohmann/json.hpp>

#include "archive/oc_archive.h"
#include "archive/pak_format.h"
#include "tests/tools/pak_tool_harness.h"

namespace {

using paktest::U8;

// Fixture holding a game folder with two paks and one loose file, plus helpers that build paks and
// ask the launcher's archive for a name, so each test compares the tool's answer with the
// archive's.
class ResolveTest : public paktest::PakToolTest {
 protected:
  // Entry order matters: the files and locate tests expect the indexes #0, #1 and #2 in the order
  // given here, and a.pak's stored script\product.ini to win over B.pak's packed copy. B.pak is
  // version 3 with key text "key", while a.pak is version 4 with none.
  void SetUp() override {
    PakToolTest::SetUp();
    oc_test::WriteFile(Path("game/a.pak"),
                       Pak4({{"script\\product.ini", "from a", false}, {"cg\\ev01.bmp", paktest::Text(5000), true}}));
    PakContents b;
    b.version = 3;
    b.keyText = "key";
    b.entries = {Entry("script\\product.ini", "from b", true),
                 Entry("only_b.txt", oc_test::NoiseString(2000, 4), false),
                 Entry("表\\ソ.txt", paktest::Text(100), true)};
    // The capital B is kept as written; the files listing expects "B.pak" and puts it after a.pak.
    oc_test::WriteFile(Path("game/B.pak"), BuildPak(b));
    oc_test::WriteFile(Path("game/cg/ev02.bmp"), "loose ev02");
  }

  // Copies the string's bytes into the entry's data, so text and noise strings can serve as entry
  // contents.
  static PakEntryContents Entry(const std::string& name, const std::string& data, bool packed) {
    PakEntryContents entry;
    entry.name = name;
    entry.data.assign(data.begin(), data.end());
    entry.packed = packed;
    return entry;
  }

  // Builds a version 4 pak from (name, data, packed) tuples, leaving the key text at its default.
  static std::vector<std::uint8_t> Pak4(const std::vector<std::tuple<std::string, std::string, bool>>& entries) {
    PakContents contents;
    contents.version = 4;
    for (const auto& [name, data, packed] : entries) contents.entries.push_back(Entry(name, data, packed));
    return BuildPak(contents);
  }

  // What the launcher's archive delivers for request (code page 932), and
  // the pak file it took it from ("" for a loose file).
  bool OpenInGame(const std::string& request, std::string& bytes, std::string& pak) {
    // Held for the whole body, so Open looks the request up from inside the game folder.
    const oc_test::CurrentFolder inGame(Path("game"));
    OCArchive::quietReadFailures = true;
    OCArchive archive;
    // Open reports success as nonzero; a failure leaves bytes and pak untouched and returns false.
    const bool opened = archive.Open(request.c_str(), OCArchive::ModeRead) != 0;
    if (opened) {
      bytes.resize(archive.Size());
      // The buffer is sized first and then cut to the count Read returns, so a short read cannot
      // leave trailing zero bytes in the result.
      bytes.resize(archive.Read(static_cast<std::uint32_t>(bytes.size()), bytes.data()));
      pak = archive.inPak != 0 ? std::filesystem::path(archive.requestName.data).filename().string() : "";
      if (archive.inPak != 0) {
        const std::string full = archive.requestName.data;
        // Keeps the text after the last backslash, so a request name ending in "\a.pak" gives
        // "a.pak". With no backslash, npos + 1 wraps to 0 and the whole name is kept.
        pak = full.substr(full.find_last_of('\\') + 1);
      }
    }
    return opened;
  }
};

// Covers an exact name, an upper-case name with slashes, a name only B.pak holds, a bare prefix, a
// loose file, a wildcard and a Japanese name without its extension. The test never fixes which
// source wins; it only requires cat's bytes and locate's first line to match what the archive
// delivered.
TEST_F(ResolveTest, CatAndLocateAgreeWithTheArchive) {
  struct Case {
    std::string request;   // code page 932, as the game asks
    std::string argument;  // the same in UTF-8
  };
  const Case cases[] = {{"script\\product.ini", "script\\product.ini"},
                        {"SCRIPT/PRODUCT.INI", "SCRIPT/PRODUCT.INI"},
                        {"only_b.txt", "only_b.txt"},
                        {"cg\\ev0", "cg\\ev0"},
                        {"cg\\ev02.bmp", "cg\\ev02.bmp"},
                        {"cg\\ev*.bmp", "cg\\ev*.bmp"},
                        {"表\\ソ", U8(u8"表\\ソ")}};
  for (const Case& c : cases) {
    std::string bytes;
    std::string pak;
    ASSERT_TRUE(OpenInGame(c.request, bytes, pak)) << c.argument;

    const paktest::RunResult cat = Pak({"cat", c.argument, "-C", PathText("game")});
    EXPECT_EQ(cat.code, 0) << c.argument << cat.err;
    EXPECT_EQ(cat.out, bytes) << c.argument;

    const paktest::RunResult locate = Pak({"locate", c.argument, "-C", PathText("game")});
    EXPECT_EQ(locate.code, 0) << c.argument << locate.err;
    // If locate prints no newline, find returns npos and substr keeps the whole output.
    const std::string first = locate.out.substr(0, locate.out.find('\n'));
    // An empty pak name is how OpenInGame marks a loose file.
    if (pak.empty()) {
      EXPECT_NE(first.find("loose file"), std::string::npos) << first;
    } else {
      EXPECT_NE(first.find(pak + ", entry"), std::string::npos) << first;
    }
  }
}

// a.pak's version 4 stored entry must be reported as the winner, with B.pak's version 3 packed
// entry listed after "shadows pak".
TEST_F(ResolveTest, LocateListsWhatTheWinnerShadows) {
  const paktest::RunResult run = Pak({"locate", "script\\product.ini", "-C", PathText("game")});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("a.pak, entry 'script\\product.ini' (pak version 4, stored"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("shadows pak"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("B.pak, entry 'script\\product.ini' (pak version 3, packed"), std::string::npos) << run.out;
}

// A name found nowhere makes both cat and locate exit with 1, and cat writes nothing to stdout.
TEST_F(ResolveTest, ANameFoundNowhereExitsWithOne) {
  const paktest::RunResult cat = Pak({"cat", "no\\such.file", "-C", PathText("game")});
  EXPECT_EQ(cat.code, 1);
  EXPECT_TRUE(cat.out.empty());
  EXPECT_EQ(Pak({"locate", "no\\such.file", "-C", PathText("game")}).code, 1);
}

// The folder as these tests leave it, as the system's own shell writes it.
std::string Native(const std::filesystem::path& path) {
  // canonical needs the path to exist and throws otherwise; the UTF-8 text is copied byte for byte
  // into a std::string so it can be compared with the tool's output.
  const std::u8string text = std::filesystem::canonical(path).u8string();
  return std::string(text.begin(), text.end());
}

// "cg/EV01" differs from the entry in case, separator and length, yet it still resolves to a.pak's
// cg\ev01.bmp. The report gives the pak's canonical path and flags the prefix match; the exact
// name gets no such note, and an upper-case loose request reports the loose file's canonical path.
TEST_F(ResolveTest, LocateFlagsAPrefixMatchWithPathsThatCanBePasted) {
  const paktest::RunResult run = Pak({"locate", "cg/EV01", "-C", PathText("game")});
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string pak = Native(Path("game/a.pak"));
  EXPECT_NE(run.out.find("cg/EV01 resolves to pak " + pak + ", entry 'cg\\ev01.bmp'"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  prefix match: the entry's name only begins with cg/EV01\n"), std::string::npos) << run.out;

  const paktest::RunResult exact = Pak({"locate", "cg\\ev01.bmp", "-C", PathText("game")});
  EXPECT_EQ(exact.out.find("prefix match"), std::string::npos) << exact.out;
  const paktest::RunResult loose = Pak({"locate", "CG\\EV02.BMP", "-C", PathText("game")});
  ASSERT_EQ(loose.code, 0) << loose.err;
  EXPECT_NE(loose.out.find("resolves to loose file " + Native(Path("game/cg/ev02.bmp")) + "\n"), std::string::npos)
      << loose.out;
}

TEST_F(ResolveTest, LocateListsTheDamageTheGamePassedOver) {
  // Both sort before a.pak: a pak that is no pak, and one whose entry for the
  // name runs past its end.
  oc_test::WriteFile(Path("game/0junk.pak"), std::string("no pak at all"));
  // The single entry's data is the last thing in the pak, so cutting ten bytes off the end is what
  // makes that entry run past the end of the file.
  std::vector<std::uint8_t> cut = Pak4({{"only_b.txt", oc_test::NoiseString(3000, 7), false}});
  cut.resize(cut.size() - 10);
  oc_test::WriteFile(Path("game/1cut.pak"), cut);

  // B.pak must still win even though the damaged paks are tried first. Each damaged pak must be
  // listed as passed over: 0junk.pak with only a reason, 1cut.pak with the entry it could not use.
  const paktest::RunResult run = Pak({"locate", "only_b.txt", "-C", PathText("game")});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("resolves to pak " + Native(Path("game/B.pak")) + ", entry 'only_b.txt'"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("  passed over pak " + Native(Path("game/0junk.pak")) + ": "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  passed over pak " + Native(Path("game/1cut.pak")) + ", entry 'only_b.txt'"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("runs past the end of the file"), std::string::npos) << run.out;

  // Nothing found: the damage still explains why.
  const paktest::RunResult missing = Pak({"locate", "only_b.txt.none", "-C", PathText("game")});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.out.find("passed over pak " + Native(Path("game/0junk.pak"))), std::string::npos) << missing.out;
}

// In JSON, the truncated 0cut.pak counts as passed over rather than damaged, so damagedPaks stays
// empty. The request is echoed with its forward slash while the winner's name keeps the pak's
// backslash. A name found nowhere gives a null winner and exit code 1.
TEST_F(ResolveTest, LocateJsonNamesWinnerPassedOverAndShadowed) {
  std::vector<std::uint8_t> cut = Pak4({{"script\\product.ini", oc_test::NoiseString(3000, 7), false}});
  cut.resize(cut.size() - 10);
  oc_test::WriteFile(Path("game/0cut.pak"), cut);
  const paktest::RunResult run = Pak({"locate", "script/product.ini", "--json", "-C", PathText("game")});
  ASSERT_EQ(run.code, 0) << run.err;
  const nlohmann::json document = nlohmann::json::parse(run.out);
  EXPECT_EQ(document["request"], "script/product.ini");
  EXPECT_EQ(document["found"], true);
  EXPECT_EQ(document["prefixMatch"], false);
  EXPECT_EQ(document["winner"]["kind"], "entry");
  EXPECT_EQ(document["winner"]["path"], Native(Path("game/a.pak")));
  EXPECT_EQ(document["winner"]["name"], "script\\product.ini");
  EXPECT_EQ(document["winner"]["index"], 0);
  ASSERT_EQ(document["passedOver"].size(), 1u);
  EXPECT_EQ(document["passedOver"][0]["path"], Native(Path("game/0cut.pak")));
  EXPECT_NE(document["passedOver"][0]["problem"].get<std::string>().find("runs past"), std::string::npos);
  ASSERT_EQ(document["shadowed"].size(), 1u);
  EXPECT_EQ(document["shadowed"][0]["path"], Native(Path("game/B.pak")));
  EXPECT_EQ(document["shadowed"][0]["packed"], true);
  EXPECT_TRUE(document["damagedPaks"].empty());

  const paktest::RunResult none = Pak({"locate", "no\\such", "--json", "-C", PathText("game")});
  EXPECT_EQ(none.code, 1);
  EXPECT_EQ(nlohmann::json::parse(none.out)["winner"], nullptr);
}

TEST_F(ResolveTest, FilesListsEveryNameWithItsSourceAndShadows) {
  // The paks themselves show up as loose files too. The order ignores case (a.pak before B.pak),
  // "#n" is the entry's index in its pak, and an indented "shadows" line follows each winner that
  // hides another entry.
  const paktest::RunResult run = Pak({"files", "-C", PathText("game")});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out,
            "a.pak: loose file\n"
            "B.pak: loose file\n"
            "cg\\ev01.bmp: a.pak #1 'cg\\ev01.bmp'\n"
            "cg\\ev02.bmp: loose file\n"
            "only_b.txt: B.pak #1 'only_b.txt'\n"
            "script\\product.ini: a.pak #0 'script\\product.ini'\n"
            "  shadows B.pak #0 'script\\product.ini'\n" +
                U8(u8"表\\ソ.txt: B.pak #2 '表\\ソ.txt'\n"));

  // Patterns match without regard to case or separator, and several patterns combine. A loose file
  // matches just as a pak entry does.
  const paktest::RunResult some = Pak({"files", "-C", PathText("game"), "CG/*", U8(u8"表/*")});
  ASSERT_EQ(some.code, 0) << some.err;
  EXPECT_EQ(some.out, "cg\\ev01.bmp: a.pak #1 'cg\\ev01.bmp'\ncg\\ev02.bmp: loose file\n" +
                          U8(u8"表\\ソ.txt: B.pak #2 '表\\ソ.txt'\n"));
  // A pattern that matches nothing gives exit code 1 and is named on stderr.
  const paktest::RunResult none = Pak({"files", "-C", PathText("game"), "nothing*"});
  EXPECT_EQ(none.code, 1);
  EXPECT_NE(none.err.find("nothing*"), std::string::npos) << none.err;

  const paktest::RunResult json = Pak({"files", "-C", PathText("game"), "--json", "script/*"});
  ASSERT_EQ(json.code, 0) << json.err;
  const nlohmann::json document = nlohmann::json::parse(json.out);
  ASSERT_EQ(document["paks"].size(), 2u);
  EXPECT_EQ(document["paks"][0]["file"], "a.pak");
  EXPECT_EQ(document["paks"][1]["version"], 3);
  ASSERT_EQ(document["names"].size(), 1u);
  EXPECT_EQ(document["names"][0]["winner"]["path"], Native(Path("game/a.pak")));
  EXPECT_EQ(document["names"][0]["shadowed"][0]["path"], Native(Path("game/B.pak")));
}

}  // namespace
