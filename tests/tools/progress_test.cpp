// The progress bar: bytes, rate and time left, on a terminal only.
#include "tools/progress.h"

#include <cstdlib>
#include <filesystem>

#include "tests/support/shell.h"
#include "tests/tools/pak_tool_harness.h"

namespace {

using paktool::ProgressLine;
using paktool::ProgressState;

TEST(ProgressLineTest, SaysBytesRateAndTimeLeftOnceTheyCanBeTold) {
  struct Case {
    ProgressState state;
    std::string line;
  };
  constexpr std::uint64_t kMiB = 1024 * 1024;
  // Fields run entries done, entries total, bytes done, bytes total, seconds; at 0.2 s no rate is
  // shown yet. Bytes fill 30 columns: 30% gives 9 marks. At 2 s, 3 MiB makes 1.5 MiB/s, and 7 MiB
  // left takes 4.7 s, shown as 0:05.
  const Case cases[] = {
      {{0, 40, 0, 10 * kMiB, 0.0}, "x [                              ]   0% 0/40 entries, 0 B of 10.0 MiB"},
      // Bytes, not entries, fill the bar: 1 entry of 40 holds 3 MiB.
      {{1, 40, 3 * kMiB, 10 * kMiB, 0.2}, "x [#########                     ]  30% 1/40 entries, 3.0 MiB of 10.0 MiB"},
      {{1, 40, 3 * kMiB, 10 * kMiB, 2.0},
       "x [#########                     ]  30% 1/40 entries, 3.0 MiB of 10.0 MiB, 1.5 MiB/s, 0:05 left"},
      {{40, 40, 10 * kMiB, 10 * kMiB, 4.0},
       "x [##############################] 100% 40/40 entries, 10.0 MiB of 10.0 MiB, 2.5 MiB/s"},
      {{5, 3000, 512, 600ull * 1024 * kMiB, 1.0},
       "x [                              ]   0% 5/3000 entries, 512 B of 600.00 GiB, 512 B/s, 349525:19:59 left"},
      // Entries alone, when bytes are not counted.
      {{10, 40, 0, 0, 5.0}, "x [#######                       ]  25% 10/40 entries, 2 entries/s, 0:15 left"},
  };
  // The 600 GiB case leaves 644245093888 bytes at 512 B/s, 1258291199 s, which is 349525:19:59,
  // with hours never folded into days.
  for (const Case& c : cases) EXPECT_EQ(ProgressLine("x", c.state), c.line);
  // Below 1024 the count is in whole bytes; from 1024 on it takes a unit with one decimal.
  EXPECT_EQ(paktool::ByteCount(1023), "1023 B");
  EXPECT_EQ(paktool::ByteCount(1536), "1.5 KiB");
}

class ProgressTest : public paktest::PakToolTest {};

// The bar goes to a terminal and never into a file.
TEST_F(ProgressTest, DrawnOnATerminalOnly) {
  // 40 files of 50000 bytes make 2000000 bytes, which is the "1.9 MiB" the terminal run must show
  // at the end.
  for (int i = 0; i < 40; ++i) oc_test::WriteFile(Path("in/f" + std::to_string(i)), paktest::Text(50000));
  ASSERT_EQ(Pak({"create", PathText("a.pak"), "--format", "4", "-C", PathText("in"), "."}).code, 0);
  const paktest::RunResult redirected = Pak({"extract", PathText("a.pak"), "-o", PathText("out1")});
  EXPECT_EQ(redirected.code, 0);
  // With standard error in a file, no carriage return means the bar was never drawn.
  EXPECT_EQ(redirected.err.find('\r'), std::string::npos) << redirected.err;

  // script supplies the pseudo-terminal; without it only the redirected half can run.
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no 'script' for a pseudo-terminal";
  const std::string command = oc_test::ShellQuote(PAK_TOOL_PATH) + " extract " +
                              oc_test::ShellQuote(PathText("a.pak")) + " -o " + oc_test::ShellQuote(PathText("out2"));
  const std::filesystem::path seen = Path("terminal.txt");
  // script -q stays quiet, -e passes on the command's exit code, -c gives the command, and
  // /dev/null discards the typescript, so the terminal's output is captured from script's standard
  // output.
  const int status = std::system(
      ("script -qec " + oc_test::ShellQuote(command) + " /dev/null >" + oc_test::ShellQuote(paktest::PathToText(seen)))
          .c_str());
  EXPECT_EQ(oc_test::ExitCodeOf(status), 0);
  const std::string screen = oc_test::ReadFile(seen);
  // Each redraw starts with a carriage return so the bar overwrites itself in place.
  EXPECT_NE(screen.find("\rextracting ["), std::string::npos) << screen;
  EXPECT_NE(screen.find("100% 40/40 entries, 1.9 MiB of 1.9 MiB"), std::string::npos) << screen;
}

}  // namespace
