// create --manifest: byte-identical rebuilds of paks packed at mixed levels and
// with either compressor, honest notes where that cannot be, and manifests of
// the first format.
#include <nlohmann/json.hpp>

#include "archive/pak_writer.h"
#include "tests/support/zlib_streams.h"
#include "tests/tools/pak_tool_harness.h"
#include "tools/deflaters.h"

namespace {

using oc_test::ReadFile;
using paktest::Text;
using paktool::Compression;
using paktool::Compressor;

using oc_test::Bytes;

// One entry for MixedPak, with a deflater of its own or none.
struct MixedEntry {
  std::string name;
  std::string data;
  std::optional<PakDeflater> deflate;  // none: stored
};

// A pak laid out as create lays one out, each entry packed its own way.
Bytes MixedPak(std::uint32_t version, const std::vector<MixedEntry>& entries, const PakDeflater& index) {
  // Versions below 2 get an empty key and a zero size key; later versions get fixed nonempty ones.
  PakHeader header = MakePakHeader(version, version >= 2 ? "mixed" : "", version >= 2 ? 4242 : 0);
  std::vector<PakIndexEntry> records;
  Bytes data;
  for (const MixedEntry& entry : entries) {
    Bytes plain = oc_test::ToBytes(entry.data);
    Bytes stored;
    // PreparePakEntry fills stored with the entry's bytes as they go into the pak and returns the
    // index record.
    PakIndexEntry record = entry.deflate ? PreparePakEntry(version, entry.name, plain, true, 3, *entry.deflate, stored)
                                         : PreparePakEntry(version, entry.name, plain, false, 3, 6, stored);
    // Offsets count from the start of the data area, with each entry placed right after the
    // previous one, so there are no gaps.
    record.dataOffset = static_cast<std::uint32_t>(data.size());
    data.insert(data.end(), stored.begin(), stored.end());
    records.push_back(std::move(record));
  }
  // The head is built with the index's own deflater and the data follows it directly.
  Bytes pak = BuildPakHead(header, records, index);
  pak.insert(pak.end(), data.begin(), data.end());
  return pak;
}

PakDeflater With(Compressor compressor, int level) {
  // Falls back to zlib when the other compressor is not available, so the pak is still built;
  // those entries then come from zlib.
  if (!paktool::Available(compressor)) compressor = Compressor::Zlib;
  return paktool::DeflaterFor({compressor, level});
}

// zlib with a small window: a valid stream that neither compressor makes.
PakDeflater Foreign() {
  return [](const Bytes& plain, Bytes& packed) { packed = oc_test::Deflate(plain, 6, 9); };
}

std::vector<MixedEntry> MixedEntries() {
  // Levels from 0 to 9 are spread over both compressors, with one stored noise entry and one empty
  // entry at level 8, all of different sizes.
  return {{"a\\level1.txt", Text(9000), With(Compressor::Zlib, 1)},
          {"a\\level9.txt", Text(12000), With(Compressor::Zlib, 9)},
          {"b\\fast.txt", Text(7000), With(Compressor::Libdeflate, 2)},
          {"b\\stored.bin", oc_test::NoiseString(3000, 4), std::nullopt},
          {"c\\default.txt", Text(20000), With(Compressor::Libdeflate, 6)},
          {"c\\seven.txt", Text(15000), With(Compressor::Libdeflate, 7)},
          {"d\\level0.txt", Text(5000), With(Compressor::Zlib, 0)},
          {"d\\level4.txt", Text(11000), With(Compressor::Zlib, 4)},
          {"e\\empty.txt", "", With(Compressor::Libdeflate, 8)}};
}

class RebuildTest : public paktest::PakToolTest {
 protected:
  // Both commands use two jobs. The extract result is kept in extracted_ so that tests can check
  // its stderr as well as the rebuild's.
  paktest::RunResult ExtractAndRebuild(const std::string& pak, const std::string& rebuilt) {
    extracted_ = Pak({"extract", PathText(pak), "-o", PathText("out"), "-j", "2"});
    EXPECT_EQ(extracted_.code, 0) << extracted_.err;
    return Pak({"create", PathText(rebuilt), "--manifest", PathText("out/.pak-manifest.json"), "-j", "2"});
  }

  paktest::RunResult extracted_;
};

TEST_F(RebuildTest, APakOfMixedLevelsAndCompressorsComesBackByteForByte) {
  // Version 1 runs without a key, and versions 2 and 4 with one.
  for (std::uint32_t version : {1u, 2u, 4u}) {
    SCOPED_TRACE(version);
    oc_test::WriteFile(Path("mixed.pak"), MixedPak(version, MixedEntries(), With(Compressor::Zlib, 8)));
    const paktest::RunResult rebuilt = ExtractAndRebuild("mixed.pak", "again.pak");
    ASSERT_EQ(rebuilt.code, 0) << rebuilt.err;
    // The rebuild must reproduce each entry's stream exactly, whichever compressor and level made
    // it, and the index too.
    EXPECT_EQ(ReadFile(Path("again.pak")), ReadFile(Path("mixed.pak")));
    // Neither command may report a layout it cannot follow, a stream it cannot reproduce, or an
    // edited entry.
    for (const std::string& err : {extracted_.err, rebuilt.err}) {
      EXPECT_EQ(err.find("not laid out"), std::string::npos) << err;
      EXPECT_EQ(err.find("byte-identical"), std::string::npos) << err;
      EXPECT_EQ(err.find("differ"), std::string::npos) << err;
    }
    // out is removed so that the next version extracts into an empty folder.
    std::filesystem::remove_all(Path("out"));
  }
}

TEST_F(RebuildTest, EditedFilesArePackedAnewAndSaidOnce) {
  oc_test::WriteFile(Path("mixed.pak"), MixedPak(4, MixedEntries(), With(Compressor::Zlib, 6)));
  ASSERT_EQ(Pak({"extract", PathText("mixed.pak"), "-o", PathText("out")}).code, 0);
  // Same start as the original text, so only the tail differs.
  const std::string edited = Text(9000) + "translated";
  oc_test::WriteFile(Path("out/a/level1.txt"), edited);
  const paktest::RunResult rebuilt =
      Pak({"create", PathText("again.pak"), "--manifest", PathText("out/.pak-manifest.json")});
  ASSERT_EQ(rebuilt.code, 0) << rebuilt.err;
  // The one edited file is counted and packed anew. Because it is an edit, it draws no
  // byte-identical note.
  EXPECT_NE(rebuilt.err.find("1 entries differ from the extraction"), std::string::npos) << rebuilt.err;
  EXPECT_EQ(rebuilt.err.find("byte-identical"), std::string::npos) << rebuilt.err;
  const paktest::RunResult read = Pak({"extract", PathText("again.pak"), "-o", PathText("back"), "--no-manifest"});
  ASSERT_EQ(read.code, 0) << read.err;
  EXPECT_EQ(ReadFile(Path("back/a/level1.txt")), edited);
  // An unedited entry still reads back unchanged.
  EXPECT_EQ(ReadFile(Path("back/a/level9.txt")), Text(12000));
}

TEST_F(RebuildTest, StreamsNoCompressorMakesAreNamedAndStillReadBack) {
  std::vector<MixedEntry> entries = MixedEntries();
  // Entry 1, a\level9.txt, now holds a stream that neither compressor makes.
  entries[1].deflate = Foreign();
  oc_test::WriteFile(Path("foreign.pak"), MixedPak(3, entries, With(Compressor::Zlib, 6)));
  const paktest::RunResult rebuilt = ExtractAndRebuild("foreign.pak", "again.pak");
  ASSERT_EQ(rebuilt.code, 0) << rebuilt.err;
  // The note names only the foreign entry; level1.txt, a plain zlib level 1 stream, is reproduced
  // without one.
  EXPECT_NE(rebuilt.err.find("not byte-identical"), std::string::npos) << rebuilt.err;
  EXPECT_NE(rebuilt.err.find("a\\level9.txt"), std::string::npos) << rebuilt.err;
  EXPECT_EQ(rebuilt.err.find("level1.txt"), std::string::npos) << rebuilt.err;
  // The pak differs, yet it verifies and every entry reads back with its original data.
  EXPECT_NE(ReadFile(Path("again.pak")), ReadFile(Path("foreign.pak")));
  EXPECT_EQ(Pak({"verify", PathText("again.pak")}).code, 0);
  ASSERT_EQ(Pak({"extract", PathText("again.pak"), "-o", PathText("back"), "--no-manifest"}).code, 0);
  for (const MixedEntry& entry : entries) {
    std::string path = entry.name;
    // Entry names use backslashes, while the extracted files lie under slash-separated paths.
    std::replace(path.begin(), path.end(), '\\', '/');
    EXPECT_EQ(ReadFile(Path("back/" + path)), entry.data) << entry.name;
  }
}

TEST_F(RebuildTest, AManifestOfTheFirstFormatStillRebuilds) {
  for (int i = 0; i < 5; ++i) oc_test::WriteFile(Path("src/f" + std::to_string(i)), Text(3000 + 500 * i));
  // zlib at level 3 for every packed entry, so levels alone are enough to redo each stream.
  ASSERT_EQ(Pak({"create", PathText("old.pak"), "--format", "2", "--compressor", "zlib", "--level", "3", "--key", "k",
                 "-C", PathText("src"), "."})
                .code,
            0);
  ASSERT_EQ(Pak({"extract", PathText("old.pak"), "-o", PathText("out")}).code, 0);
  // What extract wrote before stream prints: zlib levels, found by trying.
  nlohmann::json manifest = nlohmann::json::parse(ReadFile(Path("out/.pak-manifest.json")));
  // Turns the manifest into the first format: no stream prints, an index level, and a per-entry
  // level of 3 or null for stored entries.
  manifest["pakManifest"] = 1;
  manifest.erase("indexStream");
  manifest["indexLevel"] = 3;
  for (nlohmann::json& entry : manifest["entries"]) {
    entry.erase("stream");
    entry["level"] = entry["packed"].get<bool>() ? nlohmann::json(3) : nlohmann::json(nullptr);
  }
  oc_test::WriteFile(Path("out/.pak-manifest.json"), manifest.dump(2));
  const paktest::RunResult rebuilt =
      Pak({"create", PathText("again.pak"), "--manifest", PathText("out/.pak-manifest.json")});
  ASSERT_EQ(rebuilt.code, 0) << rebuilt.err;
  // Rebuilding from the levels alone matches the original pak byte for byte.
  EXPECT_EQ(ReadFile(Path("again.pak")), ReadFile(Path("old.pak")));
}

TEST_F(RebuildTest, AManifestThatIsNotOneIsRefusedWithWhatIsWrong) {
  for (int i = 0; i < 3; ++i) oc_test::WriteFile(Path("src/f" + std::to_string(i)), Text(2000));
  ASSERT_EQ(Pak({"create", PathText("base.pak"), "--format", "3", "-C", PathText("src"), "."}).code, 0);
  ASSERT_EQ(Pak({"extract", PathText("base.pak"), "-o", PathText("out")}).code, 0);
  const nlohmann::json good = nlohmann::json::parse(ReadFile(Path("out/.pak-manifest.json")));
  // The good manifest's entries are reused in the case that adds a look-alike list under another
  // key.
  const std::string entries = good["entries"].dump();
  struct Case {
    std::string text;
    std::string said;
  };
  // The cases are a duplicated key, an unknown format, entries given as an object, entries without
  // a nameHex, a nameHex of odd length, a look-alike list under another key, and truncated JSON.
  const Case cases[] = {
      {R"({"pakManifest": 2, "entries": [], "entries": []})", "entries is given twice"},
      {R"({"pakManifest": 9, "entries": []})", "unknown manifest format 9"},
      {R"({"pakManifest": 2, "version": 3, "keyTextHex": "", "sizeKey": 0, "entries": {}})", "entries is not a list"},
      // An entry without its name, whether met before or after the format.
      {R"({"pakManifest": 2, "entries": [{"path": null, "packed": false, "spare": 0}]})", "not a pak manifest"},
      {R"({"entries": [{"path": null, "packed": false, "spare": 0}], "pakManifest": 2})", "not a pak manifest"},
      {R"({"pakManifest": 2, "entries": [{"nameHex": "4", "path": null, "packed": false, "spare": 0}]})",
       "entry 1 nameHex is not hex"},
      // Objects as deep as entries, but under another key, are not entries.
      {R"({"pakManifest": 2, "version": 3, "keyTextHex": "", "sizeKey": 0, "root": [{"nameHex": "41"}], "entries": )" +
           entries + "}",
       "not a pak manifest"},
      {"{\"pakManifest\": 2, \"entries\": [", "not a pak manifest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    oc_test::WriteFile(Path("bad.json"), c.text);
    const paktest::RunResult run = Pak({"create", PathText("bad.pak"), "--manifest", PathText("bad.json")});
    EXPECT_EQ(run.code, 2) << run.err;
    // Every refusal exits with 2, says what is wrong and writes no pak.
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(Path("bad.pak")));
  }
  // Written again with its keys sorted (entries before pakManifest), the
  // manifest still rebuilds the pak.
  oc_test::WriteFile(Path("out/sorted.json"), good.dump());
  // The parser must therefore accept entries before it has seen pakManifest.
  const paktest::RunResult rebuilt = Pak({"create", PathText("again.pak"), "--manifest", PathText("out/sorted.json")});
  ASSERT_EQ(rebuilt.code, 0) << rebuilt.err;
  // The sorted manifest rebuilds base.pak byte for byte.
  EXPECT_EQ(ReadFile(Path("again.pak")), ReadFile(Path("base.pak")));
}

}  // namespace
