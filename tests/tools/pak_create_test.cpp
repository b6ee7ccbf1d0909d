// pak create: what it refuses, and that a failure never harms an existing pak.
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "tests/tools/pak_tool_harness.h"

namespace {

using oc_test::ReadFile;
using paktest::U8;

class CreateTest : public paktest::PakToolTest {
 protected:
  void SetUp() override {
    PakToolTest::SetUp();
    oc_test::WriteFile(Path("src/a.txt"), paktest::Text(4000));
    ASSERT_EQ(Pak({"create", PathText("game.pak"), "--format", "4", "-C", PathText("src"), "a.txt"}).code, 0);
    original_ = ReadFile(Path("game.pak"));
  }

  // The names in a directory of the test's (UTF-8).
  std::set<std::string> NamesIn(const std::string& directory) const {
    std::set<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(Path(directory))) {
      names.insert(paktest::PathToText(item.path().filename()));
    }
    return names;
  }

  std::string original_;
};

TEST_F(CreateTest, AFailedCreateLeavesTheOldPakIntact) {
  struct Case {
    std::string file;  // made in src/ before the run; "" for none
    std::string argument;
    std::string message;
  };
  // 😀 has no code page 932 form, so it cannot become an entry name.
  const Case cases[] = {{"", "missing.txt", "missing.txt"}, {U8(u8"😀.txt"), U8(u8"😀.txt"), U8(u8"😀.txt")}};
  for (const Case& c : cases) {
    if (!c.file.empty()) oc_test::WriteFile(Path("src/" + c.file), "x");
    const paktest::RunResult run =
        Pak({"create", PathText("game.pak"), "--format", "4", "-C", PathText("src"), "a.txt", c.argument});
    EXPECT_EQ(run.code, 1) << c.argument;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(Path("game.pak")), original_);
    EXPECT_EQ(NamesIn("."), (std::set<std::string>{"game.pak", "src"}));
  }
}

TEST_F(CreateTest, UsageErrorsExitWithTwoAndWriteNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"bogus"},
      {"list"},
      {"create", PathText("x.pak"), "-C", PathText("src"), "a.txt"},
      {"create", PathText("x.pak"), "--format", "5", "-C", PathText("src"), "a.txt"},
      {"create", PathText("x.pak"), "--format", "0", "--pack", "-C", PathText("src"), "a.txt"},
      {"create", PathText("x.pak"), "--format", "1", "--key", "k", "-C", PathText("src"), "a.txt"},
      {"create", PathText("x.pak"), "--format", "4", "-C", PathText("src"), "../a.txt"},
      {"create", PathText("x.pak"), "--format", "4", "--pack", "--store", "-C", PathText("src"), "a.txt"},
      {"create", PathText("x.pak"), "--format", "4", "--manifest", PathText("src/a.txt")},
      {"list", PathText("src/a.txt")},
      {"create", PathText("x.pak"), "--format", "4"},  // nothing named: never the current folder by a slip
  };
  for (const auto& arguments : cases) {
    const paktest::RunResult run = Pak(arguments);
    EXPECT_EQ(run.code, 2) << (arguments.empty() ? "(none)" : arguments[0]) << " " << run.err;
    EXPECT_FALSE(std::filesystem::exists(Path("x.pak")));
  }
}

// Entry names as the pak stores them, in its order.
std::vector<std::string> EntryNames(const nlohmann::json& listing) {
  std::vector<std::string> names;
  for (const nlohmann::json& entry : listing.at("entries")) names.push_back(entry.at("name"));
  return names;
}

TEST_F(CreateTest, TheDirectoryAloneIsPackedWhole) {
  oc_test::WriteFile(Path("src/sub/b.txt"), "b");
  ASSERT_EQ(Pak({"create", PathText("all.pak"), "--format", "2", "-C", PathText("src")}).code, 0);
  const paktest::RunResult list = Pak({"list", PathText("all.pak"), "--json"});
  ASSERT_EQ(list.code, 0) << list.err;
  EXPECT_EQ(EntryNames(nlohmann::json::parse(list.out)), (std::vector<std::string>{"a.txt", "sub\\b.txt"}));
}

TEST_F(CreateTest, EntryNamesHoldNoDotOrEmptyComponents) {
  oc_test::WriteFile(Path("src/sub/b.txt"), "b");
  struct Case {
    std::string directory;
    std::vector<std::string> paths;
    std::vector<std::string> names;
  };
  const std::vector<std::string> all = {"a.txt", "sub\\b.txt"};
  const Case cases[] = {{"src", {"."}, all},
                        {"src", {"./"}, all},
                        {"src/.", {"."}, all},
                        {"src//", {"./sub/.", "a.txt"}, all},
                        {"src", {"sub//b.txt", "./a.txt"}, all},
                        {"src", {"sub/./b.txt"}, {"sub\\b.txt"}},
                        {"src", {"sub/../a.txt"}, {"a.txt"}},
                        {"src/sub", {"../a.txt"}, {}}};
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"create", PathText("x.pak"), "--format", "4", "-C", PathText(c.directory)};
    arguments.insert(arguments.end(), c.paths.begin(), c.paths.end());
    const paktest::RunResult created = Pak(arguments);
    if (c.names.empty()) {
      // Climbing out of the -C directory is refused, naming the path.
      EXPECT_EQ(created.code, 2) << c.paths[0];
      EXPECT_NE(created.err.find(c.paths[0]), std::string::npos) << created.err;
      EXPECT_FALSE(std::filesystem::exists(Path("x.pak")));
      continue;
    }
    ASSERT_EQ(created.code, 0) << c.directory << " " << c.paths[0] << ": " << created.err;
    const paktest::RunResult listed = Pak({"list", PathText("x.pak"), "--json"});
    ASSERT_EQ(listed.code, 0) << listed.err;
    EXPECT_EQ(EntryNames(nlohmann::json::parse(listed.out)), c.names) << c.directory << " " << c.paths[0];
    std::filesystem::remove(Path("x.pak"));
  }
}

TEST_F(CreateTest, NamesThatDifferOnlyInCaseAreRefused) {
  oc_test::WriteFile(Path("src/A.TXT"), "other");
  const paktest::RunResult run = Pak({"create", PathText("x.pak"), "--format", "2", "-C", PathText("src"), "."});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("same entry name"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(Path("x.pak")));
}

TEST_F(CreateTest, EverySubcommandHasHelpWithTheExitCodes) {
  for (const char* command : {"list", "extract", "create", "verify", "cat", "locate"}) {
    const paktest::RunResult run = Pak({command, "--help"});
    EXPECT_EQ(run.code, 0) << command;
    EXPECT_NE(run.out.find("Exit codes"), std::string::npos) << command;
  }
  const paktest::RunResult version = Pak({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_NE(version.out.find("pak"), std::string::npos);
}

// Names the pak cannot keep as they are on disk are said once each, and the
// entries come out as said.
TEST_F(CreateTest, NamesChangedOnTheWayAreSaidOncePerName) {
  // U+301C WAVE DASH comes back from code page 932 as U+FF5E, U+2212 MINUS
  // SIGN as U+FF0D; a "\" inside a POSIX file name becomes a separator.
  oc_test::WriteFile(Path(U8(u8"names/波〜線/a.txt")), "a");
  oc_test::WriteFile(Path(U8(u8"names/波〜線/b.txt")), "b");
  oc_test::WriteFile(Path(U8(u8"names/−1.txt")), "minus");
  oc_test::WriteFile(Path("names/back\\slash.txt"), "slash");
  oc_test::WriteFile(Path("names/plain.txt"), "plain");
  std::filesystem::create_symlink("plain.txt", Path("names/link.txt"));
  std::filesystem::create_directory_symlink(Path(U8(u8"names/波〜線")), Path("names/linked"));

  const paktest::RunResult run = Pak({"create", PathText("x.pak"), "--format", "4", "-C", PathText("names"), "."});
  ASSERT_EQ(run.code, 0) << run.err;
  struct Said {
    std::string name;  // as it is on disk, UTF-8
    std::string what;  // in the same line
  };
  const Said said[] = {{U8(u8"'波〜線'"), U8(u8"'波～線'")},
                       {U8(u8"'−1.txt'"), U8(u8"'－1.txt'")},
                       {"'back\\slash.txt'", "separates components"},
                       {"link.txt", "symbolic link"},
                       {"linked", "symbolic link"}};
  for (const Said& s : said) {
    std::size_t lines = 0;
    std::istringstream err(run.err);
    for (std::string line; std::getline(err, line);) {
      if (line.find(s.name) == std::string::npos) continue;
      ++lines;
      EXPECT_NE(line.find(s.what), std::string::npos) << line;
    }
    EXPECT_EQ(lines, 1u) << s.name << " in:\n" << run.err;
  }
  EXPECT_EQ(run.err.find("plain.txt"), std::string::npos) << run.err;

  const paktest::RunResult listed = Pak({"list", PathText("x.pak"), "--json"});
  ASSERT_EQ(listed.code, 0) << listed.err;
  EXPECT_EQ(EntryNames(nlohmann::json::parse(listed.out)),
            (std::vector<std::string>{"back\\slash.txt", "plain.txt", U8(u8"－1.txt"), U8(u8"波～線\\a.txt"),
                                      U8(u8"波～線\\b.txt")}));
  // extract writes the names the pak holds: the backslash made a folder.
  ASSERT_EQ(Pak({"extract", PathText("x.pak"), "-o", PathText("back")}).code, 0);
  EXPECT_EQ(ReadFile(Path("back/back/slash.txt")), "slash");
  EXPECT_EQ(ReadFile(Path(U8(u8"back/波～線/a.txt"))), "a");
}

// An interrupted create removes its temporary files, leaves an existing pak
// as it was and says so in one line, whichever step it is at.
TEST_F(CreateTest, AnInterruptedCreateLeavesNothingBehind) {
  // Enough entries for the workers to run, and enough bytes for more than
  // one piece of the copy.
  for (int i = 0; i < 12; ++i) oc_test::WriteFile(Path("many/f" + std::to_string(i)), oc_test::NoiseString(100000, i));
  struct Case {
    const char* signal;
    int code;
    const char* step;       // where create waits for it (PAK_TEST_HOLD)
    const char* temporary;  // the temporary file that exists by then
    bool outExists;
  };
  const Case cases[] = {
      {"INT", 130, "packing", ".data-", true}, {"TERM", 143, "packing", ".data-", false},
      {"HUP", 129, "packing", ".data-", true}, {"INT", 130, "copying", ".new-", false},
      {"TERM", 143, "copying", ".new-", true},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(Path("out"));
    std::filesystem::create_directories(Path("out"));
    if (c.outExists) std::filesystem::copy_file(Path("game.pak"), Path("out/game.pak"));
    const std::string pidFile = PathText(".pid");
    std::filesystem::remove(Path(".pid"));

    paktest::RunResult run;
    // Run in the foreground of a shell of its own, so that SIGINT is not
    // ignored as it is for a shell's background jobs.
    std::thread create([&] {
      run = Pak({"create", PathText("out/game.pak"), "--format", "4", "-j", "2", "-C", PathText("many"), "."},
                "echo $$ >'" + pidFile + "'; exec env PAK_TEST_HOLD=" + std::string(c.step));
    });
    const bool reached = paktest::WaitUntil([&] {
      if (ReadFile(Path(".pid")).empty()) return false;
      for (const std::string& name : NamesIn("out")) {
        if (name.starts_with(c.temporary)) return true;
      }
      return false;
    });
    // Without the step reached a held create would never end by itself.
    const std::string pid = ReadFile(Path(".pid"));
    if (!pid.empty()) {
      EXPECT_EQ(std::system(("kill -" + std::string(reached ? c.signal : "KILL") + " " + pid).c_str()), 0);
    }
    create.join();
    ASSERT_TRUE(reached) << c.step << ": " << run.err;

    EXPECT_EQ(run.code, c.code) << c.signal << " " << c.step << ": " << run.err;
    EXPECT_EQ(run.err, c.outExists
                           ? "pak: interrupted: nothing was written; " + PathText("out/game.pak") + " is as it was\n"
                           : std::string("pak: interrupted: nothing was written\n"))
        << c.signal << " " << c.step;
    if (c.outExists) {
      EXPECT_EQ(NamesIn("out"), std::set<std::string>{"game.pak"}) << c.signal << " " << c.step;
      EXPECT_EQ(ReadFile(Path("out/game.pak")), original_);
    } else {
      EXPECT_TRUE(NamesIn("out").empty()) << c.signal << " " << c.step;
    }
  }
}

}  // namespace
