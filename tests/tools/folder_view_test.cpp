// FolderView resolves every name of a game folder as the game's Open does:
// each case is also opened through OCArchive and the two answers compared.
#include "tools/folder_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/oc_archive.h"
#include "archive/pak_writer.h"
#include "platform/platform.h"
#include "tests/tools/pak_tool_harness.h"

namespace {

using paktest::U8;
using paktool::FolderView;
using paktool::Resolution;
using paktool::Source;
namespace fs = std::filesystem;

struct Item {
  std::string name;  // code page 932
  std::string data;
  bool packed = false;
};

class FolderViewTest : public paktest::PakToolTest {
 protected:
  void SetUp() override {
    PakToolTest::SetUp();
    fs::create_directories(Path("game"));
  }

  void WritePak(const std::string& utf8Name, const std::vector<Item>& items, std::uint32_t version = 4) {
    PakContents contents;
    contents.version = version;
    contents.keyText = "key";
    for (const Item& item : items) {
      PakEntryContents entry;
      entry.name = item.name;
      entry.data.assign(item.data.begin(), item.data.end());
      entry.packed = item.packed;
      contents.entries.push_back(entry);
    }
    oc_test::WriteFile(Path("game/" + utf8Name), BuildPak(contents));
  }

  void WriteLoose(const std::string& utf8Name, const std::string& data) {
    fs::create_directories(Path("game/" + utf8Name).parent_path());
    oc_test::WriteFile(Path("game/" + utf8Name), data);
  }

  FolderView View() const { return FolderView(platform::Utf8ToAnsi(PathText("game"))); }

  // Index of the pak of that file name (code page 932) in search order.
  static std::size_t PakIndex(const FolderView& view, const std::string& fileName) {
    for (std::size_t i = 0; i < view.paks().size(); ++i) {
      if (view.paks()[i].fileName == fileName) return i;
    }
    ADD_FAILURE() << "no pak " << fileName;
    return 0;
  }

  static const Resolution* Named(const FolderView& view, const std::string& name) {
    for (const Resolution& resolution : view.names()) {
      if (resolution.request == name) return &resolution;
    }
    return nullptr;
  }

  // Opens every name of the view through the game's archive and checks that
  // it lands on the view's winner.
  void ExpectGameAgrees(const FolderView& view) {
    const oc_test::CurrentFolder inGame(Path("game"));
    OCArchive::quietReadFailures = true;
    for (const Resolution& resolution : view.names()) {
      SCOPED_TRACE(platform::AnsiToUtf8(resolution.request));
      OCArchive archive;
      const bool opened = archive.Open(resolution.request.c_str(), OCArchive::ModeRead) != 0;
      ASSERT_EQ(opened, resolution.winner.has_value());
      if (!opened) continue;
      const Source winner = *resolution.winner;
      if (winner.loose()) {
        EXPECT_EQ(archive.inPak, 0u);
        continue;
      }
      ASSERT_NE(archive.inPak, 0u);
      const paktool::FolderPak& pak = view.paks()[winner.pak];
      // The game's path starts from the current directory's own spelling.
      const char* slash = platform::FindLastChar(archive.requestName.data, '\\');
      EXPECT_EQ(std::string(slash != nullptr ? slash + 1 : archive.requestName.data), pak.fileName);
      EXPECT_STREQ(archive.openedName.data, view.NameOf(winner));
      EXPECT_EQ(archive.entry->dataOffset, pak.records[winner.index].entry.dataOffset);
    }
  }
};

TEST_F(FolderViewTest, LooseFileBeatsPaksAndTheFirstPakInOrderWins) {
  WriteLoose("script/product.ini", "loose");
  WritePak("b.pak", {{"script\\product.ini", "from b"}, {"only_b.txt", "b", true}});
  WritePak("A.pak", {{"script\\product.ini", "from A", true}, {"cg\\ev01.bmp", "A"}});
  WritePak("C.PAK", {{"cg\\EV01.BMP", "C"}});
  const FolderView view = View();

  ASSERT_EQ(view.paks().size(), 3u);
  EXPECT_EQ(view.paks()[0].fileName, "A.pak");
  EXPECT_EQ(view.paks()[1].fileName, "b.pak");
  EXPECT_EQ(view.paks()[2].fileName, "C.PAK");
  ASSERT_TRUE(view.paks()[0].header.has_value());
  EXPECT_EQ(view.paks()[0].header->version, 4u);
  ASSERT_EQ(view.paks()[1].records.size(), 2u);
  EXPECT_STREQ(view.paks()[1].records[1].entry.name.data, "only_b.txt");

  const std::size_t a = PakIndex(view, "A.pak");
  const std::size_t b = PakIndex(view, "b.pak");
  const std::size_t c = PakIndex(view, "C.PAK");
  std::vector<std::string> names;
  for (const Resolution& resolution : view.names()) names.push_back(resolution.request);
  // Every name once, in the spelling found first in search order: the paks
  // are loose files too, and "cg\EV01.BMP" is the request A.pak answers.
  EXPECT_EQ(names,
            (std::vector<std::string>{"A.pak", "b.pak", "C.PAK", "cg\\ev01.bmp", "only_b.txt", "script\\product.ini"}));

  const Resolution* product = Named(view, "script\\product.ini");
  ASSERT_NE(product, nullptr);
  ASSERT_TRUE(product->winner.has_value());
  EXPECT_TRUE(product->winner->loose());
  EXPECT_EQ(view.NameOf(*product->winner), std::string("script\\product.ini"));
  EXPECT_EQ(product->shadowed, (std::vector<Source>{{a, 0}, {b, 0}}));
  EXPECT_TRUE(product->passedOver.empty());
  EXPECT_FALSE(product->prefixMatch);

  const Resolution* ev01 = Named(view, "cg\\ev01.bmp");
  ASSERT_NE(ev01, nullptr);
  EXPECT_EQ(ev01->winner, (Source{a, 1}));
  EXPECT_EQ(ev01->shadowed, (std::vector<Source>{{c, 0}}));
  // The entry of C.PAK is shadowed: a request for its own name lands in A.pak.
  EXPECT_EQ(view.ResolutionOf({c, 0}).winner, (Source{a, 1}));
  EXPECT_EQ(view.ResolutionOf({b, 1}).winner, (Source{b, 1}));
  EXPECT_TRUE(view.ResolutionOf({b, 1}).shadowed.empty());

  // Any request, "/" and letter case as the game takes them.
  const Resolution upper = view.Resolve("SCRIPT/Product.INI");
  EXPECT_TRUE(upper.winner.has_value() && upper.winner->loose());
  EXPECT_EQ(upper.shadowed.size(), 2u);
  EXPECT_FALSE(view.Resolve("no\\such.file").winner.has_value());
  ExpectGameAgrees(view);
}

TEST_F(FolderViewTest, ARequestServedByALongerNameIsAPrefixMatch) {
  WritePak("data.pak", {{"cg\\ev01.bmp.old", "old"}, {"cg\\ev01.bmp", "new", true}, {"cg\\ev02.bmp", "2"}});
  WritePak("patch.pak", {{"CG\\EV01.BMP", "patch"}});
  WriteLoose("cg/ev02.bmp.txt", "a loose file never answers a prefix");
  const FolderView view = View();
  const std::size_t data = PakIndex(view, "data.pak");
  const std::size_t patch = PakIndex(view, "patch.pak");

  const Resolution* ev01 = Named(view, "cg\\ev01.bmp");
  ASSERT_NE(ev01, nullptr);
  EXPECT_EQ(ev01->winner, (Source{data, 0}));
  EXPECT_TRUE(ev01->prefixMatch);
  EXPECT_EQ(ev01->shadowed, (std::vector<Source>{{data, 1}, {patch, 0}}));
  EXPECT_EQ(view.ResolutionOf({patch, 0}).winner, (Source{data, 0}));

  const Resolution* old = Named(view, "cg\\ev01.bmp.old");
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->winner, (Source{data, 0}));
  EXPECT_FALSE(old->prefixMatch);
  EXPECT_TRUE(old->shadowed.empty());

  const Resolution ev02 = view.Resolve("cg\\ev02.bmp");
  EXPECT_EQ(ev02.winner, (Source{data, 2}));
  EXPECT_FALSE(ev02.prefixMatch);
  EXPECT_TRUE(ev02.shadowed.empty());

  // Text before a "*" is the key when no loose file matches.
  const Resolution wildcard = view.Resolve("cg\\ev0*.png");
  EXPECT_EQ(wildcard.winner, (Source{data, 0}));
  const Resolution looseWildcard = view.Resolve("cg\\ev02*");
  ASSERT_TRUE(looseWildcard.winner.has_value());
  EXPECT_TRUE(looseWildcard.winner->loose());
  ExpectGameAgrees(view);
}

TEST_F(FolderViewTest, BrokenPaksAndEntriesAreReportedAndPassedOver) {
  WritePak("a.pak", {{"a.txt", "fine"}, {"x.txt", oc_test::NoiseString(4000, 1)}});
  // Cut the last entry's data short: the game leaves a.pak at that record.
  const std::string whole = oc_test::ReadFile(Path("game/a.pak"));
  oc_test::WriteFile(Path("game/a.pak"), whole.substr(0, whole.size() - 100));
  WritePak("b.pak", {{"x.txt", "from b"}, {"a.txt", "shadowed"}});
  oc_test::WriteFile(Path("game/broken.pak"), std::string("not a pak at all"));
  const FolderView view = View();
  ASSERT_EQ(view.paks().size(), 3u);
  const paktool::FolderPak& a = view.paks()[0];
  const paktool::FolderPak& broken = view.paks()[2];

  ASSERT_EQ(a.records.size(), 2u);
  EXPECT_EQ(a.entryProblems[0], "");
  EXPECT_NE(a.entryProblems[1].find("runs past"), std::string::npos) << a.entryProblems[1];
  EXPECT_EQ(view.ProblemOf({0, 1}), a.entryProblems[1]);
  EXPECT_EQ(broken.fileName, "broken.pak");
  EXPECT_FALSE(broken.header.has_value());
  EXPECT_TRUE(broken.records.empty());
  ASSERT_EQ(broken.problems.size(), 1u);
  EXPECT_FALSE(broken.problems[0].empty());

  const Resolution x = view.Resolve("x.txt");
  EXPECT_EQ(x.winner, (Source{1, 0}));
  EXPECT_EQ(x.passedOver, (std::vector<Source>{{0, 1}}));
  EXPECT_TRUE(x.shadowed.empty());
  const Resolution atxt = view.Resolve("a.txt");
  EXPECT_EQ(atxt.winner, (Source{0, 0}));
  EXPECT_EQ(atxt.shadowed, (std::vector<Source>{{1, 1}}));
  // The empty request matches every record: the first of a.pak.
  EXPECT_EQ(view.Resolve("").winner, (Source{0, 0}));

  // A problem found later (an entry that does not inflate) is passed over
  // the same way, together with the rest of its pak.
  const Resolution late = view.Resolve("a.txt", {{Source{0, 0}, "does not inflate"}});
  EXPECT_EQ(late.winner, (Source{1, 1}));
  EXPECT_EQ(late.passedOver, (std::vector<Source>{{0, 0}}));
  EXPECT_EQ(view.ProblemOf({0, 0}, {{Source{0, 0}, "does not inflate"}}), "does not inflate");
  ExpectGameAgrees(view);
}

// 表 is 0x95 0x5C and ソ 0x83 0x5C: neither trail byte is a separator.
TEST_F(FolderViewTest, JapaneseNamesWithBackslashTrailBytes) {
  WriteLoose(U8(u8"表/ソ.txt"), "loose");
  WriteLoose(U8(u8"表示.txt"), "loose too");
  WritePak(U8(u8"ソフト.pak"), {{"表\\ソ.txt", "shadowed", true},
                                {"ソ\\表.txt", "in a folder"},
                                {"ソ表.txt", "no folder"},
                                {"\x82\x60.txt", "full-width A"}});
  const FolderView view = View();

  std::vector<std::string> loose;
  for (const paktool::LooseFile& file : view.looseFiles()) loose.push_back(file.name);
  std::sort(loose.begin(), loose.end());
  EXPECT_EQ(loose, (std::vector<std::string>{"ソフト.pak", "表\\ソ.txt", "表示.txt"}));
  for (const paktool::LooseFile& file : view.looseFiles()) {
    if (file.name == "表\\ソ.txt") {
      EXPECT_EQ(file.utf8, U8(u8"表\\ソ.txt"));
    }
  }

  const Resolution* hyo = Named(view, "表\\ソ.txt");
  ASSERT_NE(hyo, nullptr);
  ASSERT_TRUE(hyo->winner.has_value());
  EXPECT_TRUE(hyo->winner->loose());
  EXPECT_EQ(hyo->shadowed, (std::vector<Source>{{0, 0}}));
  // "ソ\" must not reach "ソ表.txt", nor the trail byte of ソ stand for "\".
  const Resolution folder = view.Resolve("ソ\\");
  EXPECT_EQ(folder.winner, (Source{0, 1}));
  EXPECT_TRUE(folder.prefixMatch);
  EXPECT_TRUE(folder.shadowed.empty());
  const Resolution both = view.Resolve("ソ");
  EXPECT_EQ(both.winner, (Source{0, 1}));
  EXPECT_EQ(both.shadowed, (std::vector<Source>{{0, 2}}));
  // Full-width letters are compared without regard to case.
  EXPECT_EQ(view.Resolve("\x82\x81.TXT").winner, (Source{0, 3}));
  ExpectGameAgrees(view);
}

}  // namespace
