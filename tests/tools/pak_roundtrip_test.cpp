// Every pak version, stored and packed: create, list, extract and rebuild from
// the manifest give back the same names, bytes and pak.
#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "tests/support/pak_variants.h"
#include "tests/tools/pak_tool_harness.h"
#include "tools/pak_names.h"

namespace {

using oc_test::NoiseString;
using oc_test::ReadFile;
using paktest::Text;
using paktest::U8;

// One source file and the entry it must become; path names the file under src/ and in the extract,
// name is the key matched through nameHex.
struct Sample {
  std::string path;  // UTF-8, "/" separated
  std::string name;  // as the pak stores it: code page 932, "\" separated
  std::string bytes;
};

// 表 and ソ end in the trail byte 0x5C; the sizes straddle the 16- and
// 1024-byte enciphered prefixes and the tool's 64 KiB read chunks.
std::vector<Sample> Samples() {
  // script/product.ini is short text whose packing is left unchecked when the tool decides (see
  // below). empty.dat tests a zero-length entry, and seven.bin is shorter than the 16-byte prefix.
  return {{"script/product.ini", "script\\product.ini", "[x]\nname=HarborLanternFete\n"},
          {U8(u8"cg/表ソ.txt"), "cg\\表ソ.txt", Text(3000)},
          {U8(u8"表/ソ"), "表\\ソ", NoiseString(1500, 1)},
          {"empty.dat", "empty.dat", ""},
          {"seven.bin", "seven.bin", NoiseString(7, 2)},
          {"big/noise.bin", "big\\noise.bin", NoiseString(70000, 3)},
          {"big/text.txt", "big\\text.txt", Text(200000)}};
}

// One parameter of the round trip; FormatName turns it into the test's name.
struct Format {
  int version;
  const char* packing;          // --pack, --store or "" (pack when smaller)
  const char* compressor = "";  // --compressor, "" for the default
};

class RoundTripTest : public paktest::PakToolTest, public ::testing::WithParamInterface<Format> {
 protected:
  void MakeSource() {
    for (const Sample& sample : Samples()) oc_test::WriteFile(Path("src/" + sample.path), sample.bytes);
  }

  // Key text and size key are passed only from version 2 on. The top-level items are named one by
  // one, the Japanese folder last.
  std::vector<std::string> CreateArguments(const std::string& out) const {
    std::vector<std::string> arguments = {"create", PathText(out),  "--format", std::to_string(GetParam().version),
                                          "-C",     PathText("src")};
    // The size key is passed as a decimal string.
    if (GetParam().version >= 2) arguments.insert(arguments.end(), {"--key", U8(u8"鍵abc"), "--size-key", "305419896"});
    if (*GetParam().packing != '\0') arguments.push_back(GetParam().packing);
    if (*GetParam().compressor != '\0') arguments.insert(arguments.end(), {"--compressor", GetParam().compressor});
    for (const char* top : {"script", "cg", "empty.dat", "seven.bin", "big"}) arguments.push_back(top);
    arguments.push_back(U8(u8"表"));
    return arguments;
  }
};

TEST_P(RoundTripTest, CreateListExtractAndRebuild) {
  MakeSource();
  const paktest::RunResult created = Pak(CreateArguments("a.pak"));
  ASSERT_EQ(created.code, 0) << created.err;

  const paktest::RunResult listed = Pak({"list", PathText("a.pak"), "--json"});
  ASSERT_EQ(listed.code, 0) << listed.err;
  const nlohmann::json document = nlohmann::json::parse(listed.out);
  EXPECT_EQ(document.at("version"), GetParam().version);
  EXPECT_EQ(document.at("entryCount"), Samples().size());
  // Entries are matched by the hex of their stored bytes, because the shown name is converted to
  // UTF-8 while the pak keeps code page 932.
  std::map<std::string, nlohmann::json> byHex;
  for (const nlohmann::json& entry : document.at("entries")) {
    for (const char* field : {"name", "nameHex", "size", "packed", "packedSize", "dataStart"}) {
      EXPECT_TRUE(entry.contains(field)) << field;
    }
    byHex[entry.at("nameHex")] = entry;
  }
  for (const Sample& sample : Samples()) {
    const std::string hex = paktool::ToHex(sample.name);
    ASSERT_EQ(byHex.count(hex), 1u) << sample.path;
    const nlohmann::json& entry = byHex[hex];
    std::string display = sample.path;
    // The listed name is the UTF-8 path with each slash turned into a backslash.
    std::replace(display.begin(), display.end(), '/', '\\');
    EXPECT_EQ(entry.at("name"), display);
    EXPECT_EQ(entry.at("size"), sample.bytes.size());
    const std::string packing = GetParam().packing;
    // Without --pack or --store an entry is packed exactly when that pays.
    bool packed = packing == "--pack";
    if (packing.empty() && GetParam().version != 0)
      packed = sample.path == "big/text.txt" || sample.path == U8(u8"cg/表ソ.txt");
    // Whether the short product.ini text shrinks is left open, so its flag goes unchecked in auto
    // mode.
    if (packing.empty() && GetParam().version != 0 && sample.path == "script/product.ini") continue;
    EXPECT_EQ(entry.at("packed").get<bool>(), packed) << sample.path;
  }

  // Besides the files, extract writes out/.pak-manifest.json, which the rebuild below reads.
  const paktest::RunResult extracted = Pak({"extract", PathText("a.pak"), "-o", PathText("out")});
  ASSERT_EQ(extracted.code, 0) << extracted.err;
  for (const Sample& sample : Samples()) {
    EXPECT_EQ(ReadFile(Path("out/" + sample.path)), sample.bytes) << sample.path;
  }

  const paktest::RunResult verified = Pak({"verify", PathText("a.pak")});
  EXPECT_EQ(verified.code, 0) << verified.out;
  // The game's own search and ReadPacked give every entry back.
  for (const Sample& sample : Samples()) {
    std::string name = sample.path;
    std::replace(name.begin(), name.end(), '/', '\\');
    // b.pak does not exist yet, so a.pak is the only pak in the folder these reads search.
    const paktest::RunResult read = Pak({"cat", name, "-C", PathText(".")});
    EXPECT_EQ(read.code, 0) << sample.path << read.err;
    EXPECT_EQ(read.out, sample.bytes) << sample.path;
  }
  EXPECT_EQ(extracted.err.find("not laid out"), std::string::npos) << extracted.err;

  const paktest::RunResult rebuilt =
      Pak({"create", PathText("b.pak"), "--manifest", PathText("out/.pak-manifest.json")});
  ASSERT_EQ(rebuilt.code, 0) << rebuilt.err;
  // The manifest must be enough to reproduce a.pak byte for byte, and the rebuild's stderr must
  // not mention "byte-identical".
  EXPECT_EQ(ReadFile(Path("b.pak")), ReadFile(Path("a.pak")));
  EXPECT_EQ(rebuilt.err.find("byte-identical"), std::string::npos) << rebuilt.err;
}

// For example, {4, "--pack", "zlib"} gives "v4_pack_zlib" and {0, ""} gives "v0_auto".
std::string FormatName(const ::testing::TestParamInfo<Format>& info) {
  const std::string packing = info.param.packing;
  const std::string compressor = info.param.compressor;
  return "v" + std::to_string(info.param.version) + "_" +
         (packing == "--pack"    ? "pack"
          : packing == "--store" ? "store"
                                 : "auto") +
         (compressor.empty() ? "" : "_" + compressor);
}

// Every version and packing of the shared table, each version also packing
// only where that pays, and a few with zlib for the compressor.
std::vector<Format> Formats() {
  std::vector<Format> formats;
  for (const oc_test::PakVariant& variant : oc_test::kPakVariants) {
    const int version = static_cast<int>(variant.version);
    formats.push_back({version, variant.packed ? "--pack" : "--store"});
    // An auto run is added only for packed variants and for version 0, where auto must then store
    // everything.
    if (variant.packed || version == 0) formats.push_back({version, ""});
  }
  formats.insert(formats.end(), {Format{1, "--pack", "zlib"}, Format{2, "", "zlib"}, Format{3, "--pack", "zlib"},
                                 Format{4, "", "zlib"}});
  return formats;
}

INSTANTIATE_TEST_SUITE_P(AllVersions, RoundTripTest, ::testing::ValuesIn(Formats()), FormatName);

using LevelTest = paktest::PakToolTest;

TEST_F(LevelTest, RebuildKeepsAnExplicitLevelAndTheWorkerCountChangesNothing) {
  // 24 files of text whose sizes run from 500 to 2731 bytes in steps of 97, giving both worker
  // counts more than one file to share.
  for (int i = 0; i < 24; ++i) oc_test::WriteFile(Path("src/f" + std::to_string(i)), Text(500 + 97 * i));
  ASSERT_EQ(
      Pak({"create", PathText("one.pak"), "--format", "4", "--level", "1", "-j", "1", "-C", PathText("src"), "."}).code,
      0);
  ASSERT_EQ(
      Pak({"create", PathText("two.pak"), "--format", "4", "--level", "1", "-j", "2", "-C", PathText("src"), "."}).code,
      0);
  // The pak must not depend on the worker count, so one and two workers give the same bytes.
  EXPECT_EQ(ReadFile(Path("one.pak")), ReadFile(Path("two.pak")));

  ASSERT_EQ(Pak({"extract", PathText("one.pak"), "-o", PathText("out"), "-j", "2"}).code, 0);
  const nlohmann::json manifest = nlohmann::json::parse(ReadFile(Path("out/.pak-manifest.json")));
  // Level 1 writes FLEVEL 0 into the stream's header, the rebuild's first hint.
  EXPECT_EQ(manifest.at("indexStream").at("flevel"), 0);
  ASSERT_EQ(Pak({"create", PathText("again.pak"), "--manifest", PathText("out/.pak-manifest.json")}).code, 0);
  // The rebuild takes its settings from the manifest alone and must match the level 1 original.
  EXPECT_EQ(ReadFile(Path("again.pak")), ReadFile(Path("one.pak")));
}

}  // namespace
