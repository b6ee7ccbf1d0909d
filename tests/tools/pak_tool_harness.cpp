// Scratch directories and runs of the pak binary for the tool's tests.
#include "tests/tools/pak_tool_harness.h"

#include <cstdlib>
#include <thread>  // and its durations: <chrono> does not compile with code page 932 literals

#include "tests/support/shell.h"

namespace paktest {

namespace fs = std::filesystem;

// Copies the char8_t units byte for byte into a std::string, so a u8 literal reaches the tool as
// UTF-8 even though plain literals here are code page 932.
std::string U8(const char8_t* text) {
  std::u8string s(text);
  return std::string(s.begin(), s.end());
}

// u8string yields UTF-8 on every platform, so the result can go straight into the tool's arguments
// or into shell-quoted redirections.
std::string PathToText(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// 6000 polls with 10 ms sleeps come to about a minute; the call after the loop gives done one last
// look, so a condition that turned true during the final sleep still counts.
bool WaitUntil(const std::function<bool()>& done) {
  for (int poll = 0; poll < 6000; ++poll) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

std::string Text(std::size_t size) {
  std::string text;
  for (int line = 0; text.size() < size; ++line) text += "line " + std::to_string(line) + " of the script\n";
  text.resize(size);
  return text;
}

void PakToolTest::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  // A parameterized test is named like "Broken/VerifyTest_EachProblem.../truncated"; the slashes
  // would make nested directories, so they become underscores.
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  scratch_.emplace("pak_tool_tests_" + name + "_");
  dir_ = scratch_->path();
}

// Resetting the optional destroys the ScratchFolder here, before the next test's SetUp.
void PakToolTest::TearDown() { scratch_.reset(); }

fs::path PakToolTest::Path(const std::string& utf8) const {
  // The bytes are read as a u8string so the path decodes them as UTF-8, not as the narrow code
  // page.
  return dir_ / fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string PakToolTest::PathText(const std::string& utf8) const { return PathToText(Path(utf8)); }

RunResult PakToolTest::Pak(const std::vector<std::string>& arguments, const std::string& shellPrefix) const {
  // The dot-named capture files are removed once read, so later runs and listings of dir_ start
  // without them.
  const fs::path out = dir_ / ".run-out";
  const fs::path err = dir_ / ".run-err";
  std::string command = shellPrefix + " " + oc_test::ShellQuote(PAK_TOOL_PATH);
  for (const std::string& argument : arguments) command += " " + oc_test::ShellQuote(argument);
  command += " >" + oc_test::ShellQuote(PathToText(out)) + " 2>" + oc_test::ShellQuote(PathToText(err));
  RunResult result;
  result.code = oc_test::ExitCodeOf(std::system(command.c_str()));
  result.out = oc_test::ReadFile(out);
  result.err = oc_test::ReadFile(err);
  fs::remove(out);
  fs::remove(err);
  return result;
}

}  // namespace paktest
