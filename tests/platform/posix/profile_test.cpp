// GetPrivateProfileStringA: the Windows directory, trimming, quotes, case
// and truncation.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/platform.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace {

// Written as code page 932 bytes (the narrow literals are 932).
const char kGameIni[] =
    "top=before any section\r\n"
    "[設定]\r\n"
    "Name = MyGame  \r\n"
    "title=\"  quoted  \"\n"
    "single='x'\n"
    "mismatched=\"abc'\n"
    "empty=\n"
    "\t spaced key\t=  v  \n"
    "long=表表\n"
    "no equals sign\n"
    "[ＡＢＣ]\n"
    "k=full-width section\n"
    "[other]\n"
    "Name=second\n"
    "[設定]\n"
    "Name=a later duplicate\n";

using oc_test::WriteFile;

class Profile : public testing::Test {
 protected:
  void SetUp() override {
    setenv("WINDIR", windows_.path().string().c_str(), 1);
    WriteFile(windows_.path().string() + "/game.ini", kGameIni);
  }
  void TearDown() override { unsetenv("WINDIR"); }

  // The text the call leaves in a zeroed buffer; its answer in count_.
  std::string Read(const char* section, const char* key, const char* fallback = "GAME", platform::DWORD size = 100,
                   const char* file = "game.ini") {
    char buffer[100] = {};
    count_ = platform::GetPrivateProfileStringA(section, key, fallback, buffer, size, file);
    return buffer;
  }

  platform::DWORD count_ = 0;

  oc_test::ScratchFolder windows_{"oc-platform-"};
};

TEST_F(Profile, ValuesFollowWindowsRules) {
  struct Case {
    const char* section;
    const char* key;
    std::string value;
  };
  const Case cases[] = {
      {"設定", "Name", "MyGame"},
      {"設定", "NAME", "MyGame"},
      {"設定", "title", "  quoted  "},
      {"設定", "single", "x"},
      {"設定", "mismatched", "\"abc'"},
      {"設定", "empty", ""},
      {"設定", "spaced key", "v"},
      {"ａｂｃ", "K", "full-width section"},
      {"other", "Name", "second"},
      {"設定", "missing", "GAME"},
      {"設定", "no equals sign", "GAME"},
      {"missing", "Name", "GAME"},
      {"", "top", "GAME"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.section, c.key), c.value) << c.section << " / " << c.key;
    EXPECT_EQ(count_, c.value.size());
  }
}

// A lone CR ends a line as LF and CR LF do, and blanks inside the brackets of
// a header are no part of the section's name.
TEST_F(Profile, LineEndsAndBlanksInHeadersAsOnWindows) {
  WriteFile(windows_.path().string() + "/cr.ini", "[ 設定 ]\rName=cr\rtitle=t\r\n[\tother ]\nName=o\r");
  EXPECT_EQ(Read("設定", "Name", "GAME", 100, "cr.ini"), "cr");
  EXPECT_EQ(Read("設定", "title", "GAME", 100, "cr.ini"), "t");
  EXPECT_EQ(Read("other", "Name", "GAME", 100, "cr.ini"), "o");
  EXPECT_EQ(Read(" 設定 ", "Name", "GAME", 100, "cr.ini"), "GAME");
}

TEST_F(Profile, ValuesAndDefaultsAreCutToTheBuffer) {
  struct Case {
    const char* key;
    const char* fallback;
    platform::DWORD size;
    std::string value;
    platform::DWORD count;
  };
  // Never half a character; a cut text is answered as size - 1 bytes all the
  // same, as Windows answers it, with its NUL at the end of the buffer.
  const Case cases[] = {
      {"Name", "", 4, "MyG", 3},
      {"Name", "", 1, "", 0},
      {"long", "", 5, "表表", 4},
      {"long", "", 4, "表", 3},
      {"long", "", 3, "表", 2},
      {"long", "", 2, "", 1},
      {"missing", "テスト", 6, "テス", 5},
      {"missing", "GAME  ", 100, "GAME", 4},  // the default loses its trailing blanks
      {"missing", nullptr, 100, "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read("設定", c.key, c.fallback, c.size), c.value) << c.key << " " << c.size;
    EXPECT_EQ(count_, c.count) << c.key << " " << c.size;
  }
}

TEST_F(Profile, MissingFileGivesTheDefault) { EXPECT_EQ(Read("設定", "Name", "テスト", 100, "absent.ini"), "テスト"); }

TEST_F(Profile, NamesWithADirectoryAreNotLookedUpInTheWindowsDirectory) {
  oc_test::ScratchFolder elsewhere{"oc-platform-"};
  WriteFile(elsewhere.path().string() + "/game.ini", "[設定]\nName=elsewhere\n");
  EXPECT_EQ(Read("設定", "Name", "GAME", 100, (elsewhere.path().string() + "/game.ini").c_str()), "elsewhere");
  oc_test::CurrentFolder inElsewhere(elsewhere.path().string());
  EXPECT_EQ(Read("設定", "Name", "GAME", 100, ".\\game.ini"), "elsewhere");
  EXPECT_EQ(Read("設定", "Name", "GAME", 100, "game.ini"), "MyGame");
}

TEST_F(Profile, NullKeyListsTheKeysOfASection) {
  char buffer[100];
  const platform::DWORD length =
      platform::GetPrivateProfileStringA("other", nullptr, "", buffer, sizeof buffer, "game.ini");
  // Each name ends in its NUL, and one more NUL ends the list.
  EXPECT_EQ(std::string(buffer, length), std::string("Name\0", 5));
  EXPECT_EQ(buffer[length], '\0');
}

}  // namespace
