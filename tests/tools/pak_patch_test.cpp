// pak create --patch-for and --like, and the warnings of a pak that the game
// would not read for some of its entries.
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/tools/pak_tool_harness.h"

namespace {

using paktest::U8;

class PatchTest : public paktest::PakToolTest {
 protected:
  void SetUp() override {
    PakToolTest::SetUp();
    oc_test::WriteFile(Path("orig/script/a.txt"), "original a");
    // The ".old" name begins with cg\ev01.bmp; the warning tests rely on the game's archive
    // serving cg\ev01.bmp from this entry.
    oc_test::WriteFile(Path("orig/cg/ev01.bmp.old"), "old picture");
    std::filesystem::create_directories(Path("game"));
    // Format 3 with a key and a size key gives --patch-for and --like values that differ from what
    // create would pick by itself, so the tests can see that version, keyTextHex and sizeKey were
    // copied from the base. A fatal failure here skips the test body.
    ASSERT_EQ(Pak({"create", PathText("game/data.pak"), "--format", "3", "--key", U8(u8"鍵"), "--size-key", "1234",
                   "-C", PathText("orig"), "."})
                  .code,
              0);
    oc_test::WriteFile(Path("work/script/a.txt"), "translated a");
    oc_test::WriteFile(Path("work/script/b.txt"), "translated b");
    // The work tree spells this entry without ".old", so it is a different name from the base
    // entry.
    oc_test::WriteFile(Path("work/cg/ev01.bmp"), "new picture");
    oc_test::WriteFile(Path("work/other.txt"), "other");
  }

  // Runs pak list --json; the tests read entryCount, version, keyTextHex and sizeKey from the
  // result. A failed run is still parsed.
  nlohmann::json Listing(const std::string& pak) const {
    const paktest::RunResult listed = Pak({"list", PathText(pak), "--json"});
    EXPECT_EQ(listed.code, 0) << listed.err;
    return nlohmann::json::parse(listed.out);
  }

  // Keeps only lines with the warning prefix, in the order they appear in err; the tests index
  // warnings[0] and warnings[1], so that order matters.
  static std::vector<std::string> Warnings(const std::string& err) {
    std::vector<std::string> warnings;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("pak: warning: ")) warnings.push_back(line);
    }
    return warnings;
  }

  // The pak the game's archive takes name from, as pak locate reports it.
  std::string Winner(const std::string& name) const {
    // Only the first line of locate's output is kept. With no newline, find gives npos and substr
    // keeps the whole output.
    const paktest::RunResult located = Pak({"locate", name, "-C", PathText("game")});
    EXPECT_EQ(located.code, 0) << located.err;
    return located.out.substr(0, located.out.find('\n'));
  }
};

TEST_F(PatchTest, PatchForRefusesANameTheGameTriesAfterTheBase) {
  struct Case {
    std::string out;
    int code;
    std::string message;  // part of the refusal
  };
  // Under the game's order symbols come before digits and letters, so
  // "dat.pak" comes before "data.pak" and "data_jp.pak" after it.
  const Case cases[] = {{"patch.pak", 2, "would lose to data.pak"},
                        {"data_jp.pak", 2, "would lose to data.pak"},
                        {"DATA.PAK", 2, "a pak of its own"},
                        {"patch.dat", 2, "*.pak"},
                        {"dat.pak", 0, ""},
                        {"A_patch.pak", 0, ""}};
  // Each case packs only the script folder from work, so a patch that wins replaces script\a.txt.
  for (const Case& c : cases) {
    const paktest::RunResult run = Pak({"create", PathText("game/" + c.out), "--patch-for", PathText("game/data.pak"),
                                        "-C", PathText("work"), "script"});
    EXPECT_EQ(run.code, c.code) << c.out << ": " << run.err;
    if (c.code != 0) {
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
      // DATA.PAK is exempt because, on a file system that ignores case, that path is data.pak
      // itself, which does exist.
      EXPECT_FALSE(std::filesystem::exists(Path("game/" + c.out)) && c.out != "DATA.PAK") << c.out;
      continue;
    }
    EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
    EXPECT_NE(Winner("script\\a.txt").find(c.out + ", entry"), std::string::npos) << c.out;
    // Removed so the next case sees only data.pak in the game folder.
    std::filesystem::remove(Path("game/" + c.out));
  }
  // data.pak still has its two entries, so no case wrote into it, the DATA.PAK case included.
  EXPECT_EQ(Listing("game/data.pak").at("entryCount"), 2);
}

TEST_F(PatchTest, TheNameARefusalSuggestsWinsAndTheFormatIsTheBases) {
  const paktest::RunResult refused = Pak({"create", PathText("game/patch.pak"), "--patch-for",
                                          PathText("game/data.pak"), "-C", PathText("work"), "script"});
  ASSERT_EQ(refused.code, 2);
  const std::size_t at = refused.err.find("e.g. ");
  ASSERT_NE(at, std::string::npos) << refused.err;
  // The suggestion runs from just after "e.g. " (five characters) to the end of that line.
  const std::string suggested = refused.err.substr(at + 5, refused.err.find('\n', at) - at - 5);
  // The suggestion is the requested name with a 0 in front, which the game tries before data.pak.
  EXPECT_EQ(suggested, "0patch.pak");

  const paktest::RunResult made = Pak({"create", PathText("game/" + suggested), "--patch-for",
                                       PathText("game/data.pak"), "-C", PathText("work"), "script"});
  ASSERT_EQ(made.code, 0) << made.err;
  const nlohmann::json base = Listing("game/data.pak");
  const nlohmann::json patch = Listing("game/" + suggested);
  // The patch copies the base's format, key and size key, although none were given on the command
  // line.
  for (const char* field : {"version", "keyTextHex", "sizeKey"}) EXPECT_EQ(patch.at(field), base.at(field)) << field;
  // cat through the game folder returns the patch's text, so the suggested name really wins.
  const paktest::RunResult cat = Pak({"cat", "script\\a.txt", "-C", PathText("game")});
  EXPECT_EQ(cat.out, "translated a");

  // --like takes the same, without a word about the order.
  const paktest::RunResult like =
      Pak({"create", PathText("z.pak"), "--like", PathText("game/data.pak"), "-C", PathText("work"), "script"});
  // z.pak lies outside the game folder, which --like accepts because it says nothing about order.
  ASSERT_EQ(like.code, 0) << like.err;
  for (const char* field : {"version", "keyTextHex", "sizeKey"}) {
    EXPECT_EQ(Listing("z.pak").at(field), base.at(field)) << field;
  }
}

TEST_F(PatchTest, LikeAndPatchForRefuseWhatContradictsThem) {
  const std::vector<std::vector<std::string>> cases = {
      {"--like", PathText("game/data.pak"), "--format", "4"},
      {"--patch-for", PathText("game/data.pak"), "--key", "k"},
      {"--like", PathText("game/data.pak"), "--patch-for", PathText("game/data.pak")},
      {"--like", PathText("work/other.txt")},
      {"--patch-for", PathText("game/missing.pak")},
  };
  for (std::vector<std::string> arguments : cases) {
    // 0x.pak is a name that would win over data.pak, so any refusal here comes from the arguments
    // rather than the order.
    arguments.insert(arguments.begin(), {"create", PathText("game/0x.pak")});
    arguments.insert(arguments.end(), {"-C", PathText("work"), "script"});
    const paktest::RunResult run = Pak(arguments);
    // After the insert, arguments[2] is the first option of the case and arguments[4] is the word
    // after its value.
    EXPECT_EQ(run.code, 2) << arguments[2] << " " << arguments[4] << ": " << run.err;
    EXPECT_FALSE(std::filesystem::exists(Path("game/0x.pak")));
  }
}

// The warnings say what the game's archive then really does.
TEST_F(PatchTest, CreateWarnsOfEveryEntryTheGameReadsFromElsewhere) {
  // A loose file in the game folder is read instead of the patch's entry of the same name.
  oc_test::WriteFile(Path("game/script/b.txt"), "loose b");
  const paktest::RunResult run =
      Pak({"create", PathText("game/patch.pak"), "--format", "4", "-C", PathText("work"), "."});
  ASSERT_EQ(run.code, 0) << run.err;
  const std::vector<std::string> warnings = Warnings(run.err);
  // The loose-file warning comes first, then the one about data.pak.
  ASSERT_EQ(warnings.size(), 2u) << run.err;
  // cg\ev01.bmp is served by the entry cg\ev01.bmp.old, whose name begins with it.
  EXPECT_NE(warnings[1].find("data.pak comes before patch.pak"), std::string::npos) << warnings[1];
  EXPECT_NE(warnings[1].find("2 of its 4 entries (first: cg\\ev01.bmp)"), std::string::npos) << warnings[1];
  EXPECT_NE(warnings[1].find("0patch.pak"), std::string::npos) << warnings[1];
  EXPECT_NE(warnings[0].find("1 of its 4 entries are loose files"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("(first: script\\b.txt)"), std::string::npos) << warnings[0];

  // locate confirms each warning: the .old entry serves cg\ev01.bmp, data.pak serves script\a.txt,
  // and the loose file serves script\b.txt.
  EXPECT_NE(Winner("cg\\ev01.bmp").find("data.pak, entry 'cg\\ev01.bmp.old'"), std::string::npos);
  EXPECT_NE(Winner("script\\a.txt").find("data.pak, entry"), std::string::npos);
  EXPECT_NE(Winner("script\\b.txt").find("loose file"), std::string::npos);
  EXPECT_NE(Winner("other.txt").find("patch.pak, entry"), std::string::npos);

  // Under the suggested name only the loose file is left to say.
  std::filesystem::remove(Path("game/patch.pak"));
  // The same tree under the suggested name now comes before data.pak, so only the loose-file
  // warning remains.
  const paktest::RunResult renamed =
      Pak({"create", PathText("game/0patch.pak"), "--format", "4", "-C", PathText("work"), "."});
  ASSERT_EQ(renamed.code, 0) << renamed.err;
  EXPECT_EQ(renamed.err.find("data.pak"), std::string::npos) << renamed.err;
  EXPECT_NE(renamed.err.find("loose files"), std::string::npos) << renamed.err;
  EXPECT_NE(Winner("cg\\ev01.bmp").find("0patch.pak, entry"), std::string::npos);

  // A pak the game never lists is said to be unread.
  const paktest::RunResult unread =
      Pak({"create", PathText("game/patch.dat"), "--format", "4", "-C", PathText("work"), "other.txt"});
  // patch.dat is not a *.pak name: create succeeds but warns that the game reads other paks and
  // never this one.
  ASSERT_EQ(unread.code, 0) << unread.err;
  EXPECT_NE(unread.err.find("never this one"), std::string::npos) << unread.err;
}

TEST_F(PatchTest, TheWarningsMatchNamesAsTheGameDoesWithoutRegardToCase) {
  // The loose file and the folder it lies in are spelled in another case; a
  // folder that exists but lacks the name, and one that does not exist, hold
  // nothing.
  oc_test::WriteFile(Path("game/scRIPT/b.TXT"), "loose b");
  // keep.bmp lies in a folder that exists but is not an entry name, and sound does not exist in
  // the game folder, so neither adds a loose match.
  oc_test::WriteFile(Path("game/cg/keep.bmp"), "loose, but not an entry");
  oc_test::WriteFile(Path("mixed/SCRIPT/A.TXT"), "translated a");
  oc_test::WriteFile(Path("mixed/Script/B.txt"), "translated b");
  oc_test::WriteFile(Path("mixed/cg/ev01.bmp"), "new picture");
  oc_test::WriteFile(Path("mixed/cg/new.bmp"), "added picture");
  oc_test::WriteFile(Path("mixed/sound/se01.wav"), "added sound");
  // mixed holds five files, hence "of its 5 entries".
  const paktest::RunResult run =
      Pak({"create", PathText("game/patch.pak"), "--format", "4", "-C", PathText("mixed"), "."});
  ASSERT_EQ(run.code, 0) << run.err;
  const std::vector<std::string> warnings = Warnings(run.err);
  ASSERT_EQ(warnings.size(), 2u) << run.err;
  EXPECT_NE(warnings[0].find("1 of its 5 entries are loose files"), std::string::npos) << warnings[0];
  // The loose entry is named as the pak spells it, Script\B.txt, not as it is spelled on disk.
  EXPECT_NE(warnings[0].find("(first: Script\\B.txt)"), std::string::npos) << warnings[0];
  // data.pak holds script\a.txt and cg\ev01.bmp.old.
  EXPECT_NE(warnings[1].find("2 of its 5 entries (first: cg\\ev01.bmp)"), std::string::npos) << warnings[1];
  // The game matches SCRIPT\A.TXT to data.pak's script\a.txt without regard to case.
  EXPECT_NE(Winner("SCRIPT\\A.TXT").find("data.pak, entry 'script\\a.txt'"), std::string::npos);
}

}  // namespace
