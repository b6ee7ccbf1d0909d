// What pak says when a command cannot go on: one line that starts with
// "pak:", names the file with the system's reason, suggests the nearest
// spelling, and the exit code of the README's table.
#include <cstring>

#include "tests/support/shell.h"
#include "tests/tools/pak_tool_harness.h"
#include "tools/spelling.h"

namespace {

using paktest::U8;

// Returns the text up to its first newline, or the whole text when it has none, because substr
// with npos runs to the end.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Fixture with a pak of two packed entries, a regular file "afile" for commands that expect a
// folder, and src/a.txt as a source for create.
class MessagesTest : public paktest::PakToolTest {
 protected:
  void SetUp() override {
    PakToolTest::SetUp();
    PakContents contents;
    for (const char* name : {"script\\a.txt", "cg\\ev01.bmp"}) {
      PakEntryContents entry;
      entry.name = name;
      // Each entry's data is its own name's bytes, without the terminating zero.
      entry.data.assign(name, name + std::strlen(name));
      entry.packed = true;
      contents.entries.push_back(entry);
    }
    oc_test::WriteFile(Path("data.pak"), BuildPak(contents));
    oc_test::WriteFile(Path("afile"), "not a folder");
    oc_test::WriteFile(Path("src/a.txt"), "a");
  }

  // pak run in the scratch folder, so that messages show the paths as given.
  paktest::RunResult PakHere(const std::vector<std::string>& arguments) const {
    // The shell prefix changes into the scratch folder before pak runs, so relative arguments such
    // as "nope.pak" resolve there and appear unchanged in the messages.
    return Pak(arguments, "cd " + oc_test::ShellQuote(paktest::PathToText(dir_)) + " &&");
  }
};

TEST_F(MessagesTest, EachFailureIsOneLineWithItsExitCode) {
  struct Case {
    std::vector<std::string> arguments;
    int code;
    std::string firstLine;  // of stderr; of stdout when the exit code is 0
  };
  // The system's own texts for these errors are taken from std::make_error_code, so the expected
  // lines match the platform's wording instead of fixed English.
  const std::string noEntry = std::make_error_code(std::errc::no_such_file_or_directory).message();
  const std::string notDirectory = std::make_error_code(std::errc::not_a_directory).message();
  // A suggestion is offered only for a near spelling; "frobnicate" and "--frob" get the pointer to
  // --help instead. --version after a command or its options still prints the version with exit 0.
  const Case cases[] = {
      // The command line itself.
      {{"lsit", "data.pak"}, 2, "pak: unknown command 'lsit'; did you mean 'list'?"},
      {{"extarct", "data.pak"}, 2, "pak: unknown command 'extarct'; did you mean 'extract'?"},
      {{"frobnicate"}, 2, "pak: unknown command 'frobnicate'; run 'pak --help'"},
      {{"extract", "data.pak", "--overwirte"},
       2,
       "pak: unknown option '--overwirte' for 'pak extract'; did you mean '--overwrite'?"},
      {{"--verison"}, 2, "pak: unknown option '--verison' for 'pak'; did you mean '--version'?"},
      {{"--overwrite", "extract", "data.pak"},
       2,
       "pak: the option '--overwrite' goes after the command: pak extract --overwrite ..."},
      {{"--frob", "extract", "data.pak"}, 2, "pak: unknown option '--frob' for 'pak'; run 'pak --help'"},
      {{"extract"}, 2, "pak: PAK is required; run 'pak extract --help'"},
      {{"--version"}, 0, "pak 1.0.0"},
      {{"list", "--version"}, 0, "pak 1.0.0"},
      {{"extract", "data.pak", "-o", "out", "--version"}, 0, "pak 1.0.0"},
      {{"cat", "--version"}, 0, "pak 1.0.0"},
      // Files and folders that cannot be used, with the system's reason.
      {{"list", "nope.pak"}, 2, "pak: cannot open file nope.pak: " + noEntry},
      {{"extract", "nope.pak"}, 2, "pak: cannot open file nope.pak: " + noEntry},
      {{"create", "new.pak", "--like", "nope.pak", "-C", "src", "a.txt"},
       2,
       "pak: cannot take the format from nope.pak: cannot open file nope.pak: " + noEntry},
      {{"cat", "x", "-C", "nodir"}, 2, "pak: cannot use directory nodir: " + noEntry},
      {{"locate", "x", "-C", "nodir"}, 2, "pak: cannot use directory nodir: " + noEntry},
      {{"files", "-C", "nodir"}, 2, "pak: cannot open directory nodir: " + noEntry},
      {{"files", "-C", "afile"}, 2, "pak: cannot open directory afile: it is a file"},
      {{"extract", "data.pak", "-o", "afile"}, 2, "pak: cannot create directory afile: " + notDirectory},
      {{"extract", "data.pak", "-o", "afile/below"}, 2, "pak: cannot create directory afile/below: " + notDirectory},
      {{"create", "afile/new.pak", "--format", "4", "-C", "src", "a.txt"},
       2,
       "pak: cannot create file afile/new.pak: " + notDirectory},
      {{"create", "nodir/new.pak", "--format", "4", "-C", "src", "a.txt"},
       2,
       "pak: cannot create file nodir/new.pak: " + noEntry},
      {{"create", "src", "--format", "4", "-C", "src", "a.txt"}, 2, "pak: cannot create file src: it is a directory"},
      {{"create", "new.pak", "--format", "4", "-C", "src", "missing.txt"},
       1,
       "pak: cannot open file missing.txt: " + noEntry},
      {{"create", "new.pak", "--manifest", "nope.json"}, 2, "pak: cannot open file nope.json: " + noEntry},
      // Selections that find nothing, and options that do not go together.
      {{"extract", "data.pak", "-o", "out", "nothing*", "script/*"}, 1, "pak: no entry matches the pattern 'nothing*'"},
      {{"extract", "data.pak", "--manifest", "m.json", "script/*"},
       2,
       "pak: --manifest records the whole pak: give no PATTERN with it (or leave out --manifest)"},
      {{"extract", "data.pak", "-o", "-"},
       2,
       "pak: -o - would make a folder named '-': give -O to write one entry to stdout"},
      {{"extract", "data.pak", "-O"}, 2, "pak: -O writes one entry to stdout: name it (pak extract PAK NAME -O)"},
      {{"extract", "data.pak", "script/missing.txt", "-O"}, 1, "pak: no entry named 'script/missing.txt' in data.pak"},
      {{"cat", "script\\missing.txt"}, 1, "pak: script\\missing.txt: not found in . or its paks"},
  };
  for (const Case& c : cases) {
    std::string line;
    // The arguments are joined into one line, used only to label failures.
    for (const std::string& argument : c.arguments) line += " " + argument;
    const paktest::RunResult run = PakHere(c.arguments);
    EXPECT_EQ(run.code, c.code) << line << "\n" << run.err;
    // Exit-0 cases print to stdout, so their first line is taken from there.
    EXPECT_EQ(FirstLine(c.code == 0 ? run.out : run.err), c.firstLine) << line;
    // A command that stops says so in one line; none leaves a pak behind.
    if (c.code == 2) {
      // A usage stop (exit 2) must put its only newline at the end of stderr, so its message is
      // exactly one line.
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << line << "\n" << run.err;
    }
    // After any case, no new.pak and no folder named "-" may exist.
    EXPECT_FALSE(std::filesystem::exists(Path("new.pak"))) << line;
    EXPECT_FALSE(std::filesystem::exists(Path("-"))) << line;
  }
}

TEST_F(MessagesTest, HelpOfEveryCommandNamesVersion) {
  // Every one of the eight commands must mention --version in its --help output and exit 0.
  for (const char* command : {"list", "extract", "create", "verify", "cat", "locate", "serve", "files"}) {
    const paktest::RunResult run = PakHere({command, "--help"});
    EXPECT_EQ(run.code, 0) << command;
    EXPECT_NE(run.out.find("--version"), std::string::npos) << command;
  }
}

TEST(SpellingTest, NearestSpellingIsASlipOfTheFingersOrNothing) {
  const std::vector<std::string> commands = {"list", "extract", "create", "verify", "cat", "locate", "serve", "files"};
  struct Case {
    const char* word;
    std::optional<std::string> nearest;
  };
  // A swap ("lsit"), a dropped letter ("lst", "ct") and a doubled swap ("craete") are all
  // suggested. An exact command, a single letter, an unrelated word and the empty string get no
  // suggestion.
  const Case cases[] = {
      {"lsit", "list"}, {"lst", "list"},        {"extrct", "extract"}, {"craete", "create"},    {"verfiy", "verify"},
      {"ct", "cat"},    {"list", std::nullopt}, {"x", std::nullopt},   {"hello", std::nullopt}, {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(paktool::NearestSpelling(c.word, commands), c.nearest) << c.word;
  // "abcd" to "badc" is two swaps of adjacent letters, and each swap counts as one edit, so the
  // distance is 2. "kitten" to "sitting" takes two substitutions and one insertion, so it is 3.
  EXPECT_EQ(paktool::EditDistance("abcd", "badc"), 2u);
  EXPECT_EQ(paktool::EditDistance("kitten", "sitting"), 3u);
  EXPECT_EQ(paktool::EditDistance("", "abc"), 3u);
}

}  // namespace
