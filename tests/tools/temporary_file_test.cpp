// Temporary files of create: names the game's "*.pak" never lists.
#include "tools/temporary_file.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "platform/platform.h"
#include "tests/tools/pak_tool_harness.h"

namespace {

using paktest::U8;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

class TemporaryFileTest : public paktest::PakToolTest {};

TEST_F(TemporaryFileTest, NamesHoldNoPakExtensionInEitherForm) {
  const std::string outputs[] = {"x.pak", "X.PAK", "a.pak.pak", "pak.pak", "pak", ".pak", "patch", U8(u8"翻訳.pak")};
  std::set<std::string> made;
  for (const std::string& output : outputs) {
    for (const char* role : {"data", "new"}) {
      const std::filesystem::path path = paktool::TemporaryPathBeside(Path("game/" + output), role);
      EXPECT_EQ(path.parent_path(), Path("game"));
      const std::string name = paktest::PathToText(path.filename());
      // A short 8.3 name takes its extension from the first three characters
      // after the last dot, so no ".pak" anywhere keeps both forms clear.
      EXPECT_EQ(Lower(name).find(".pak"), std::string::npos) << name;
      EXPECT_TRUE(paktool::IsTemporaryName(name)) << name;
      EXPECT_TRUE(made.insert(name).second) << name;
      oc_test::WriteFile(path, "half written");
    }
  }
  // The game's listing of the folder sees none of them.
  platform::FindData found;
  const platform::FindHandle find = platform::FindFirstFileA(PathText("game/*.pak").c_str(), &found);
  EXPECT_EQ(find, platform::INVALID_FIND_HANDLE) << found.fileName;
  if (find != platform::INVALID_FIND_HANDLE) platform::FindClose(find);

  for (const char* other : {"x.pak", ".new-3f2a.tmp", ".new--x.tmp", ".old-3f2a-x.tmp", ".new-3f2a-x.tmp~"}) {
    EXPECT_FALSE(paktool::IsTemporaryName(other)) << other;
  }
}

}  // namespace
