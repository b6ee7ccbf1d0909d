// The tool in scripts: list chooses entries by pattern and prints names alone,
// a damaged pak is never listed as clean, verify speaks JSON, and "-" reads a
// pak from stdin or writes one to stdout.
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "tests/support/pak_variants.h"
#include "tests/support/shell.h"
#include "tests/tools/pak_tool_harness.h"

namespace {

using oc_test::ReadFile;
using paktest::RunResult;
using paktest::U8;

// 表 ends in the trail byte 0x5C; the control byte in the last name shows
// as %01, so no name can break a line.
const char* const kNames[] = {"script\\a.txt", "script\\b.txt", "cg\\ev01.bmp", "画像\\表.bmp", "bad\x01name"};

// The names as list prints them: UTF-8, with the control byte written as %01.
std::vector<std::string> Utf8Names() {
  return {"script\\a.txt", "script\\b.txt", "cg\\ev01.bmp", U8(u8"画像\\表.bmp"), "bad%01name"};
}

// Every entry of kNames; the last one's data ends the pak. packed: the
// texts are packed (not in version 0), the noise is always stored.
oc_test::Bytes MakePak(const oc_test::PakVariant& variant) {
  PakContents contents;
  contents.version = variant.version;
  // Key text only from version 2 on, as in the round-trip test.
  contents.keyText = variant.version >= 2 ? "key" : "";
  for (const char* name : kNames) {
    // Entries under cg hold 3000 bytes of noise; the rest hold 4000 bytes of text.
    const bool noise = std::string(name).starts_with("cg");
    const std::string data = noise ? oc_test::NoiseString(3000, 5) : paktest::Text(4000);
    contents.entries.push_back({name, oc_test::ToBytes(data), variant.packed && !noise, 0});
  }
  return BuildPak(contents);
}

// Every part must end with the separator: "a\nb\n" gives {"a", "b"}, while a trailing "c" without
// one fails the expectation and is dropped. Empty text gives no parts.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1) {
    parts.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "unterminated: " << text.substr(start);
  return parts;
}

// Splits on runs of whitespace, so column padding does not produce empty words.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

class ListVariantTest : public paktest::PakToolTest, public ::testing::WithParamInterface<oc_test::PakVariant> {};

// Cutting 5 bytes shortens only the last entry's data. The same arguments are run on the clean pak
// and the cut pak in plain, --json and --names form: clean exits 0 with empty stderr, and cut
// exits 1 with exactly one problem line.
TEST_P(ListVariantTest, ATruncatedPakIsListedWithItsProblemInEveryForm) {
  oc_test::Bytes pak = MakePak(GetParam());
  oc_test::WriteFile(Path("clean.pak"), pak);
  pak.resize(pak.size() - 5);
  oc_test::WriteFile(Path("cut.pak"), pak);
  const std::string last = "'bad%01name'";
  for (const std::vector<std::string>& form : {std::vector<std::string>{}, {"--json"}, {"--names"}}) {
    std::vector<std::string> arguments = {"list", PathText("clean.pak")};
    arguments.insert(arguments.end(), form.begin(), form.end());
    const RunResult clean = Pak(arguments);
    EXPECT_EQ(clean.code, 0) << clean.err;
    EXPECT_EQ(clean.err, "");

    // Only the pak path changes between the clean run and the cut run, so the two results differ
    // in nothing but damage.
    arguments[1] = PathText("cut.pak");
    const RunResult cut = Pak(arguments);
    const std::string label = form.empty() ? "plain" : form[0];
    EXPECT_EQ(cut.code, 1) << label;
    // One line on stderr, for the one entry past the end.
    const std::vector<std::string> lines = Split(cut.err, '\n');
    ASSERT_EQ(lines.size(), 1u) << label << ": " << cut.err;
    EXPECT_NE(lines[0].find("cut.pak: entry " + last), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("runs past the end of the file"), std::string::npos) << lines[0];
    // Every entry is still listed.
    if (label == "plain") {
      // In the plain form, each name is the last column, preceded by two spaces and ended by a
      // newline.
      for (const std::string& name : Utf8Names()) EXPECT_NE(cut.out.find("  " + name + "\n"), std::string::npos);
    } else if (label == "--json") {
      const nlohmann::json listing = nlohmann::json::parse(cut.out);
      ASSERT_EQ(listing.at("entries").size(), std::size(kNames));
      // Only the last entry carries a "problem" field; the same text appears once more in the
      // top-level problems array.
      for (std::size_t i = 0; i + 1 < std::size(kNames); ++i) EXPECT_FALSE(listing["entries"][i].contains("problem"));
      EXPECT_NE(listing["entries"].back().value("problem", "").find("runs past"), std::string::npos);
      ASSERT_EQ(listing.at("problems").size(), 1u);
      EXPECT_NE(listing["problems"][0].get<std::string>().find(last), std::string::npos);
      EXPECT_TRUE(nlohmann::json::parse(clean.out).at("problems").empty());
    } else if (label == "--names") {
      // --names still prints every name of the cut pak, the damaged one included.
      EXPECT_EQ(Split(cut.out, '\n'), Utf8Names());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllVersions, ListVariantTest, ::testing::ValuesIn(oc_test::kPakVariants),
                         [](const auto& info) { return oc_test::TestName(info.param); });

using ListTest = paktest::PakToolTest;

TEST_F(ListTest, ARecordTheReaderRefusesIsAProblemAfterTheRecordsBeforeIt) {
  oc_test::Bytes pak = MakePak({1, true});
  // Offset 4 holds the record count: setting it to 6 when the index holds 5 must list the five
  // records and then report record 6 of 6 as running past the end of the index.
  oc_test::PutU32(pak, 4, std::size(kNames) + 1);  // the header counts one record more than the index holds
  oc_test::WriteFile(Path("a.pak"), pak);
  const RunResult json = Pak({"list", PathText("a.pak"), "--json"});
  EXPECT_EQ(json.code, 1);
  const nlohmann::json listing = nlohmann::json::parse(json.out);
  EXPECT_EQ(listing.at("entries").size(), std::size(kNames));
  ASSERT_EQ(listing.at("problems").size(), 1u);
  EXPECT_NE(listing["problems"][0].get<std::string>().find("record 6 of 6"), std::string::npos);
  const RunResult plain = Pak({"list", PathText("a.pak")});
  EXPECT_EQ(plain.code, 1);
  EXPECT_NE(plain.err.find("a.pak: record 6 of 6 runs past the end of the index"), std::string::npos) << plain.err;
}

TEST_F(ListTest, PatternsChooseEntriesAndOneThatMatchesNothingIsNamed) {
  oc_test::WriteFile(Path("a.pak"), MakePak({4, true}));
  struct Case {
    std::vector<std::string> patterns;
    std::vector<std::string> listed;
    std::vector<std::string> unmatched;
  };
  const std::string image = U8(u8"画像\\表.bmp");
  // Each case gives patterns, the names expected in listing order, and the patterns expected to
  // match nothing; "*\\.bmp" matches nothing, and "script" without a wildcard matches no entry.
  const Case cases[] = {
      {{"script/*"}, {"script\\a.txt", "script\\b.txt"}, {}},
      {{"SCRIPT\\B.TXT", "cg/ev??.bmp"}, {"script\\b.txt", "cg\\ev01.bmp"}, {}},
      // The trail byte 0x5C of 表 is no separator, so "*\\" finds no folder in it.
      {{U8(u8"画像/*")}, {image}, {}},
      {{U8(u8"*表*")}, {image}, {}},
      {{"*\\.bmp"}, {}, {"*\\.bmp"}},
      {{"*.bmp", "nothing*", "script"}, {"cg\\ev01.bmp", image}, {"nothing*", "script"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"list", PathText("a.pak")};
    arguments.insert(arguments.end(), c.patterns.begin(), c.patterns.end());
    arguments.push_back("--names");
    const RunResult run = Pak(arguments);
    EXPECT_EQ(Split(run.out, '\n'), c.listed) << c.patterns[0];
    // Any unmatched pattern makes the exit code 1; each such pattern gets its own stderr line.
    EXPECT_EQ(run.code, c.unmatched.empty() ? 0 : 1) << c.patterns[0] << ": " << run.err;
    std::vector<std::string> expected;
    for (const std::string& pattern : c.unmatched) expected.push_back("pak: no entry matches '" + pattern + "'");
    EXPECT_EQ(Split(run.err, '\n'), expected);
  }
}

// -0 and --null end each name with a NUL instead of a newline, and combining --names with --json
// is refused with exit code 2.
TEST_F(ListTest, NamesComeOnePerLineOrEachEndedByNul) {
  oc_test::WriteFile(Path("a.pak"), MakePak({2, true}));
  const RunResult lines = Pak({"list", PathText("a.pak"), "--names"});
  ASSERT_EQ(lines.code, 0) << lines.err;
  EXPECT_EQ(Split(lines.out, '\n'), Utf8Names());
  for (const char* flag : {"-0", "--null"}) {
    const RunResult nul = Pak({"list", PathText("a.pak"), flag, "--names"});
    ASSERT_EQ(nul.code, 0) << nul.err;
    EXPECT_EQ(Split(nul.out, '\0'), Utf8Names()) << flag;
  }
  EXPECT_EQ(Pak({"list", PathText("a.pak"), "--names", "--json"}).code, 2);
}

TEST_F(ListTest, PlainColumnsAreOneWordEachAndAgreeWithTheJson) {
  oc_test::WriteFile(Path("a.pak"), MakePak({3, true}));
  const RunResult plain = Pak({"list", PathText("a.pak")});
  const RunResult json = Pak({"list", PathText("a.pak"), "--json"});
  ASSERT_EQ(plain.code, 0) << plain.err;
  ASSERT_EQ(json.code, 0) << json.err;
  const nlohmann::json entries = nlohmann::json::parse(json.out).at("entries");
  const std::vector<std::string> lines = Split(plain.out, '\n');
  // Three header lines (pak, index, key text) and a heading line come before one line per entry.
  ASSERT_EQ(lines.size(), 3 + 1 + entries.size()) << plain.out;  // pak, index, key text; headings; entries
  const std::string& headings = lines[3];
  EXPECT_EQ(Words(headings), (std::vector<std::string>{"SIZE", "PACKED", "OFFSET", "NAME"}));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& line = lines[4 + i];
    const nlohmann::json& entry = entries[i];
    const std::vector<std::string> words = Words(line);
    ASSERT_EQ(words.size(), 4u) << line;
    EXPECT_EQ(words[0], std::to_string(entry.at("size").get<std::uint32_t>()));
    // PACKED shows the packed size, or "-" for a stored entry.
    EXPECT_EQ(words[1], entry.at("packed") ? std::to_string(entry.at("packedSize").get<std::uint32_t>()) : "-");
    EXPECT_EQ(words[2], std::to_string(entry.at("dataStart").get<std::uint64_t>()));
    EXPECT_EQ(words[3], entry.at("name"));
    // Numbers end under the end of their heading; the name starts under NAME.
    for (const char* heading : {"SIZE", "PACKED", "OFFSET"}) {
      const std::size_t end = headings.find(heading) + std::string(heading).size();
      // The number ends exactly where its heading ends, so numbers are right-aligned under their
      // headings.
      EXPECT_NE(line[end - 1], ' ') << heading << " in " << line;
      EXPECT_EQ(line[end], ' ') << heading << " in " << line;
    }
    EXPECT_EQ(line.find(words[3]), headings.find("NAME")) << line;
  }
  // Scripts may read the JSON a line at a time: one line per entry.
  std::size_t entryLines = 0;
  // Each JSON line holding "nameHex" counts as one entry, since the bool adds 0 or 1.
  for (const std::string& line : Split(json.out, '\n')) entryLines += line.find("\"nameHex\"") != std::string::npos;
  EXPECT_EQ(entryLines, entries.size());
}

TEST_F(ListTest, ADashReadsThePakFromStdin) {
  oc_test::WriteFile(Path("a.pak"), MakePak({4, true}));
  // feed is a shell prefix; Pak runs the tool behind it, so the pak arrives on stdin.
  const std::string feed = "cat " + oc_test::ShellQuote(PathText("a.pak")) + " |";
  const RunResult file = Pak({"list", PathText("a.pak"), "--json"});
  const RunResult piped = Pak({"list", "-", "--json"}, feed);
  ASSERT_EQ(piped.code, 0) << piped.err;
  nlohmann::json fromFile = nlohmann::json::parse(file.out);
  const nlohmann::json fromStdin = nlohmann::json::parse(piped.out);
  EXPECT_EQ(fromStdin.at("pak"), "stdin");
  // The two listings may differ only in the "pak" field, which reads "stdin" for the piped one.
  fromFile["pak"] = "stdin";
  EXPECT_EQ(fromStdin, fromFile);

  const RunResult verified = Pak({"verify", "-"}, feed);
  EXPECT_EQ(verified.code, 0) << verified.out;
  EXPECT_EQ(verified.out.find("stdin: ok"), 0u) << verified.out;

  // A damaged pak from stdin is found out as from a file.
  oc_test::Bytes cut = oc_test::ReadFileBytes(Path("a.pak"));
  cut.resize(cut.size() - 5);
  oc_test::WriteFile(Path("cut.bin"), cut);
  // Damage found on stdin is reported under the name "stdin".
  const RunResult damaged = Pak({"list", "-"}, "cat " + oc_test::ShellQuote(PathText("cut.bin")) + " |");
  EXPECT_EQ(damaged.code, 1);
  EXPECT_NE(damaged.err.find("pak: stdin: entry 'bad%01name'"), std::string::npos) << damaged.err;

  // Empty stdin and bytes that are no pak both exit with 2, and "-" never becomes a file on disk.
  const RunResult empty = Pak({"list", "-"}, "printf '' |");
  EXPECT_EQ(empty.code, 2);
  EXPECT_NE(empty.err.find("stdin is empty"), std::string::npos) << empty.err;
  EXPECT_EQ(Pak({"list", "-"}, "printf 'not a pak' |").code, 2);
  EXPECT_FALSE(std::filesystem::exists(Path("-")));
}

using VerifyJsonTest = paktest::PakToolTest;

TEST_F(VerifyJsonTest, EachPakHasItsProblemsAndVerdict) {
  oc_test::Bytes pak = MakePak({1, true});
  oc_test::WriteFile(Path("clean.pak"), pak);
  // The first packed stream damaged inside: only inflating it finds that.
  const std::size_t data = 16 + oc_test::GetU32(pak, 12);
  for (std::size_t i = data + 10; i < data + 40; ++i) pak[i] = 0xFF;
  oc_test::WriteFile(Path("broken.pak"), pak);

  const RunResult run =
      Pak({"verify", PathText("clean.pak"), PathText("broken.pak"), PathText("missing.pak"), "--json"});
  // One bad pak makes the exit code 1 and the top-level ok false. Each pak keeps its own verdict,
  // in argument order.
  EXPECT_EQ(run.code, 1) << run.err;
  const nlohmann::json document = nlohmann::json::parse(run.out);
  EXPECT_EQ(document.at("ok"), false);
  const nlohmann::json& paks = document.at("paks");
  ASSERT_EQ(paks.size(), 3u);
  EXPECT_EQ(paks[0].at("pak"), PathText("clean.pak"));
  EXPECT_EQ(paks[0].at("ok"), true);
  EXPECT_EQ(paks[0].at("version"), 1);
  EXPECT_EQ(paks[0].at("entries"), std::size(kNames));
  EXPECT_TRUE(paks[0].at("problems").empty());
  EXPECT_EQ(paks[1].at("ok"), false);
  ASSERT_EQ(paks[1].at("problems").size(), 1u) << paks[1];
  EXPECT_NE(paks[1]["problems"][0].get<std::string>().find("entry 'script\\a.txt'"), std::string::npos);
  EXPECT_EQ(paks[2].at("ok"), false);
  ASSERT_EQ(paks[2].at("problems").size(), 1u) << paks[2];
  // The file and the system's reason.
  const std::string missing = paks[2]["problems"][0].get<std::string>();
  EXPECT_EQ(missing.rfind("cannot open file ", 0), 0u) << missing;
  EXPECT_NE(missing.find("missing.pak: "), std::string::npos) << missing;
  // A pak that cannot be opened gets no version field.
  EXPECT_FALSE(paks[2].contains("version"));

  const RunResult clean = Pak({"verify", PathText("clean.pak"), "--json"});
  EXPECT_EQ(clean.code, 0);
  EXPECT_EQ(nlohmann::json::parse(clean.out).at("ok"), true);
}

using CreateToStdoutTest = paktest::PakToolTest;

// Writing to "-" must give exactly the bytes the same arguments write to data.pak and note "to
// stdout" on stderr. A patch to "-" is refused with exit code 2 and no output. Afterwards the
// folder holds only data.pak and src.
TEST_F(CreateToStdoutTest, ADashWritesThePakToStdoutAndNoFile) {
  oc_test::WriteFile(Path("src/script/a.txt"), paktest::Text(5000));
  oc_test::WriteFile(Path("src/cg/b.bin"), oc_test::NoiseString(2000, 9));
  const RunResult file =
      Pak({"create", PathText("data.pak"), "--format", "3", "--key", "k", "-C", PathText("src"), "."});
  ASSERT_EQ(file.code, 0) << file.err;
  const std::set<std::filesystem::path> before = {Path("data.pak"), Path("src")};
  const RunResult piped = Pak({"create", "-", "--format", "3", "--key", "k", "-C", PathText("src"), "."});
  ASSERT_EQ(piped.code, 0) << piped.err;
  EXPECT_EQ(piped.out, ReadFile(Path("data.pak")));
  EXPECT_NE(piped.err.find("to stdout"), std::string::npos) << piped.err;

  // A patch must stand among the game's paks, which stdout is not.
  const RunResult patch = Pak({"create", "-", "--patch-for", PathText("data.pak"), "-C", PathText("src"), "."});
  EXPECT_EQ(patch.code, 2);
  EXPECT_EQ(patch.out, "");

  std::set<std::filesystem::path> after;
  for (const auto& item : std::filesystem::directory_iterator(dir_)) after.insert(item.path());
  EXPECT_EQ(after, before);
}

TEST_F(CreateToStdoutTest, AReaderThatGoesAwayLeavesNoSpooledData) {
  // More than a pipe holds, so that the reader leaves while pak still writes.
  oc_test::WriteFile(Path("src/noise.bin"), oc_test::NoiseString(4 << 20, 3));
  std::filesystem::create_directories(Path("tmp"));
  const std::string command = "TMPDIR=" + oc_test::ShellQuote(PathText("tmp")) + " " +
                              oc_test::ShellQuote(PAK_TOOL_PATH) + " create - --format 1 -C " +
                              oc_test::ShellQuote(PathText("src")) + " . 2>/dev/null | head -c 100 >/dev/null";
  // The pipeline's status is head's, and pak's stderr is dropped, so this checks only that the
  // command ran. The test then requires that pak's TMPDIR be left empty.
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_empty(Path("tmp")));
}

}  // namespace
