// Entry names: where an entry may land, and wildcard matching as the game
// compares names. Literals here are code page 932 bytes.
#include "tools/pak_names.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/platform.h"
#include "tests/tools/pak_tool_harness.h"

namespace {

using paktool::MatchPattern;
using paktool::PlaceEntry;

struct PatternCase {
  const char* pattern;
  const char* name;
  bool matches;
};

class PatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(PatternTest, MatchesAsTheGameComparesNames) {
  const PatternCase& c = GetParam();
  EXPECT_EQ(MatchPattern(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, PatternTest,
                         ::testing::Values(PatternCase{"script\\*.ini", "SCRIPT\\Product.INI", true},
                                           PatternCase{"*", "", true}, PatternCase{"*.txt", "cg\\a.txt", true},
                                           PatternCase{"cg\\?.txt", "cg\\ab.txt", false},
                                           // "?" takes a double-byte character whole, trail byte 0x5C included.
                                           PatternCase{"cg\\?ソ.txt", "cg\\表ソ.txt", true},
                                           // The trail byte of 表 is not the separator the pattern asks for.
                                           PatternCase{"*\\*", "表", false}, PatternCase{"*ソ*", "cg\\表ソ.txt", true},
                                           // Full-width capitals fold like ASCII letters do.
                                           PatternCase{"ＡＢ*", "ａｂｃ", true}, PatternCase{"a*b*c", "aXbYc", true},
                                           PatternCase{"a*b*c", "aXbY", false}, PatternCase{"", "a", false}));

struct PlacementCase {
  const char* name;
  std::vector<std::string> components;  // empty: refused
};

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, StaysBelowTheDirectory) {
  const PlacementCase& c = GetParam();
  const paktool::EntryPlacement placement = PlaceEntry(c.name);
  // The joined form gives the same answer, into a string that held another.
  std::string relative = "stale";
  const char* refusal = paktool::PlaceEntryJoined(c.name, relative);
  if (c.components.empty()) {
    EXPECT_FALSE(placement.refusal.empty()) << c.name;
    EXPECT_TRUE(placement.components.empty());
    ASSERT_NE(refusal, nullptr) << c.name;
    EXPECT_EQ(refusal, placement.refusal);
    EXPECT_EQ(relative, "");
  } else {
    EXPECT_EQ(placement.refusal, "") << c.name;
    EXPECT_EQ(placement.components, c.components);
    EXPECT_EQ(refusal, nullptr) << c.name;
    std::string joined;
    for (const std::string& component : c.components) joined += (joined.empty() ? "" : "/") + component;
    EXPECT_EQ(relative, joined);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlacementTest,
                         ::testing::Values(PlacementCase{"script\\product.ini", {"script", "product.ini"}},
                                           PlacementCase{"a/b\\\\c", {"a", "b", "c"}},
                                           PlacementCase{"表\\ソ.txt", {paktest::U8(u8"表"), paktest::U8(u8"ソ.txt")}},
                                           PlacementCase{".\\x", {"x"}}, PlacementCase{"..\\evil", {}},
                                           PlacementCase{"a\\..\\..\\b", {}}, PlacementCase{"\\abs", {}},
                                           PlacementCase{"/abs", {}}, PlacementCase{"C:\\x", {}},
                                           PlacementCase{"C:x", {}}, PlacementCase{"dir\\", {}},
                                           PlacementCase{"表", {paktest::U8(u8"表")}}, PlacementCase{"", {}}));

TEST(NameToUtf8, EscapesWhatIsNotCodePage932AndKeepsTheRest) {
  bool escaped = false;
  EXPECT_EQ(paktool::NameToUtf8("cg\\表.txt", &escaped), paktest::U8(u8"cg\\表.txt"));
  EXPECT_FALSE(escaped);
  // A lead byte followed by a byte that is no trail byte, and a control byte.
  EXPECT_EQ(paktool::NameToUtf8("a\x81 b\x01", &escaped), "a%81 b%01");
  EXPECT_TRUE(escaped);
}

struct DamagedNameCase {
  const char* name;
  std::string utf8;
};

class DamagedNameTest : public ::testing::TestWithParam<DamagedNameCase> {};

// A name with any byte to escape is converted character by character; the
// characters around the escapes come out as in a whole conversion, the same
// on every call.
TEST_P(DamagedNameTest, EscapesOnlyWhatDoesNotConvert) {
  const DamagedNameCase& c = GetParam();
  for (int call = 0; call < 2; ++call) {
    bool escaped = false;
    EXPECT_EQ(paktool::NameToUtf8(c.name, &escaped), c.utf8) << "call " << call;
    EXPECT_TRUE(escaped);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedNameTest,
    ::testing::Values(DamagedNameCase{"a\x81", "a%81"},  // a lead byte ending the name
                      DamagedNameCase{"\x81\x01x", "%81%01x"}, DamagedNameCase{"\x7F\x1F", "%7F%1F"},
                      // A trail byte 0x5C stays inside its character.
                      DamagedNameCase{"\x81\x5C\x01\\", paktest::U8(u8"\u2015") + "%01\\"},
                      DamagedNameCase{"\xB1\x01", paktest::U8(u8"\uFF71") + "%01"},
                      DamagedNameCase{"表\x01表", paktest::U8(u8"表") + "%01" + paktest::U8(u8"表")}));

// Every one- and two-byte character, alone and before a control byte that
// forces the conversion character by character: what the platform converts
// comes out as it converts it, what it refuses comes out escaped.
TEST(NameToUtf8, AgreesWithThePlatformOnEveryCharacter) {
  for (unsigned code = 1; code < 0x10000; ++code) {
    std::string character;
    if (code > 0xFF) character += static_cast<char>(code >> 8);
    character += static_cast<char>(code & 0xFF);
    // Control bytes are escaped whatever the platform makes of them.
    const auto control = [](char byte) { return static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F; };
    if (std::any_of(character.begin(), character.end(), control)) continue;
    bool ok = false;
    const std::string whole = platform::AnsiToUtf8(character, &ok);
    bool escaped = false;
    const std::string alone = paktool::NameToUtf8(character, &escaped);
    const std::string damaged = paktool::NameToUtf8(character + "\x01", nullptr);
    if (ok) {
      ASSERT_EQ(alone, whole) << "code " << code;
      ASSERT_FALSE(escaped) << "code " << code;
      ASSERT_EQ(damaged, whole + "%01") << "code " << code;
    } else {
      ASSERT_TRUE(escaped) << "code " << code;
      ASSERT_NE(alone.find('%'), std::string::npos) << "code " << code;
      ASSERT_EQ(damaged, alone + "%01") << "code " << code;
    }
  }
}

}  // namespace
