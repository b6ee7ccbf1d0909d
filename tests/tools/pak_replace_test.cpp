// A modder's replace: one image swapped by a loose file or by rebuilding the
// pak from its manifest, and the game's own archive serving the new bytes.
#include "archive/oc_archive.h"
#include "tests/tools/pak_tool_harness.h"

namespace {

class ReplaceTest : public paktest::PakToolTest {
 protected:
  void SetUp() override {
    PakToolTest::SetUp();
    oc_test::WriteFile(Path("made/cg/ev01.bmp"), oc_test::NoiseString(30000, 1));
    oc_test::WriteFile(Path("made/cg/ev02.bmp"), paktest::Text(20000));
    oc_test::WriteFile(Path("made/script/product.ini"), "[x]\r\nname=y\r\n");
    std::filesystem::create_directories(Path("game"));
    ASSERT_EQ(
        Pak({"create", PathText("game/data.pak"), "--format", "4", "--key", "k", "-C", PathText("made"), "."}).code, 0);
  }
  // What the game's archive reads for name in the game folder.
  std::string GameReads(const std::string& name) {
    const oc_test::CurrentFolder inGame(Path("game"));
    OCArchive::quietReadFailures = true;
    OCArchive archive;
    std::string bytes;
    if (archive.Open(name.c_str(), OCArchive::ModeRead) != 0) {
      bytes.resize(archive.Size());
      bytes.resize(archive.Read(static_cast<std::uint32_t>(bytes.size()), bytes.data()));
    }
    return bytes;
  }
};

TEST_F(ReplaceTest, TheGameReadsTheReplacedImageAndEverythingElseAsBefore) {
  const std::string image = oc_test::NoiseString(25000, 9);
  struct Case {
    const char* how;
    bool loose;  // else the pak is rebuilt from its manifest
  };
  for (const Case c : {Case{"loose file", true}, Case{"rebuilt pak", false}}) {
    const std::string before = oc_test::ReadFile(Path("game/data.pak"));
    if (c.loose) {
      oc_test::WriteFile(Path("game/cg/ev01.bmp"), image);
    } else {
      ASSERT_EQ(Pak({"extract", PathText("game/data.pak"), "-o", PathText("work")}).code, 0);
      oc_test::WriteFile(Path("work/cg/ev01.bmp"), image);
      const paktest::RunResult rebuilt =
          Pak({"create", PathText("game/data.pak"), "--manifest", PathText("work/.pak-manifest.json")});
      ASSERT_EQ(rebuilt.code, 0) << rebuilt.err;
      EXPECT_EQ(rebuilt.err.find("warning"), std::string::npos) << rebuilt.err;
      EXPECT_EQ(Pak({"verify", PathText("game/data.pak")}).code, 0);
    }
    EXPECT_EQ(GameReads("cg\\ev01.bmp"), image) << c.how;
    EXPECT_EQ(GameReads("cg\\ev02.bmp"), paktest::Text(20000)) << c.how;
    EXPECT_EQ(GameReads("script\\product.ini"), "[x]\r\nname=y\r\n") << c.how;
    EXPECT_EQ(oc_test::ReadFile(Path("game/data.pak")) == before, c.loose) << c.how;
    std::filesystem::remove(Path("game/cg/ev01.bmp"));
  }
  // Rebuilt from the manifest once more without an edit, the pak is the same
  // byte for byte.
  const std::string rebuilt = oc_test::ReadFile(Path("game/data.pak"));
  ASSERT_EQ(Pak({"create", PathText("game/data.pak"), "--manifest", PathText("work/.pak-manifest.json")}).code, 0);
  EXPECT_EQ(oc_test::ReadFile(Path("game/data.pak")), rebuilt);
}

}  // namespace
