// pak verify on a clean pak and on paks broken in the ways that matter.
#include <cstring>
#include <functional>

#include "tests/tools/pak_tool_harness.h"

namespace {

using oc_test::Bytes;

using oc_test::GetU32;
using oc_test::PutU32;

// A version-1 pak (plain 16-byte header): a packed text, then stored noise.
// dataOffsetOfSecond moves the second entry's record, for an entry that lies
// outside the file.
Bytes MakePak(std::uint32_t dataOffsetOfSecond = 0) {
  // The noise must stay exactly 3000 bytes and stored, since bad_adler_trailer takes the last 3000
  // bytes of the pak to be the second entry.
  const std::string text = paktest::Text(20000);
  const std::string noise = oc_test::NoiseString(3000, 7);
  PreparedPakEntry first = PreparePakEntry(1, "script\\a.txt", Bytes(text.begin(), text.end()), true, 0, 6);
  PreparedPakEntry second = PreparePakEntry(1, "cg\\b.bin", Bytes(noise.begin(), noise.end()), false, 0, 6);
  // Offsets count from the start of the entry data, which follows the header and packed index; the
  // second entry starts right after the first's bytes unless dataOffsetOfSecond is nonzero (0
  // means default).
  first.record.dataOffset = 0;
  second.record.dataOffset =
      dataOffsetOfSecond != 0 ? dataOffsetOfSecond : static_cast<std::uint32_t>(first.bytes.size());
  PakHeader header = MakePakHeader(1, "", 0);
  Bytes pak = BuildPakHead(header, {first.record, second.record}, 6);
  pak.insert(pak.end(), first.bytes.begin(), first.bytes.end());
  pak.insert(pak.end(), second.bytes.begin(), second.bytes.end());
  return pak;
}

// The cases below use the header's fields at 4 (record count), 8 (size the index inflates to) and
// 12 (packed index size); entry data starts at kHeader plus that packed size.
constexpr std::size_t kHeader = 16;

struct BrokenCase {
  const char* what;
  std::function<Bytes()> make;
  // All of these and "broken.pak" must be found on the same line; matches spread over several
  // lines do not count.
  std::vector<std::string> expected;  // each must appear on one problem line
};

// Fixture and parameter share one class; ACleanPakPasses is a TEST_F and never reads a parameter.
class VerifyTest : public paktest::PakToolTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_F(VerifyTest, ACleanPakPasses) {
  oc_test::WriteFile(Path("clean.pak"), MakePak());
  // A clean pak must exit with 0 and say "ok" somewhere on standard output.
  const paktest::RunResult run = Pak({"verify", PathText("clean.pak")});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find("ok"), std::string::npos);
}

TEST_P(VerifyTest, EachProblemIsOneLineNamingThePakAndTheEntry) {
  oc_test::WriteFile(Path("clean.pak"), MakePak());
  oc_test::WriteFile(Path("broken.pak"), GetParam().make());
  // Both paks go into one run: any bad pak makes the exit code 1, while the clean one must still
  // be reported only as ok.
  const paktest::RunResult run = Pak({"verify", PathText("clean.pak"), PathText("broken.pak")});
  EXPECT_EQ(run.code, 1) << run.out;
  bool found = false;
  std::size_t start = 0;
  // Only lines ending in '\n' are examined; a final line without one is never checked.
  for (std::size_t end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = run.out.substr(start, end - start);
    // On a line naming clean.pak, "clean.pak: ok" must begin at its first mention; on other lines
    // both finds give npos and agree.
    EXPECT_EQ(line.find("clean.pak: ok"), line.find("clean.pak")) << "clean pak reported: " << line;
    bool all = line.find("broken.pak") != std::string::npos;
    for (const std::string& text : GetParam().expected) all = all && line.find(text) != std::string::npos;
    found = found || all;
  }
  EXPECT_TRUE(found) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Broken, VerifyTest,
    ::testing::Values(BrokenCase{"truncated",
                                 [] {
                                   Bytes pak = MakePak();
                                   // The last 10 bytes belong to the stored noise, so cg\b.bin is
                                   // the entry cut short.
                                   pak.resize(pak.size() - 10);
                                   return pak;
                                 },
                                 {"cg\\b.bin", "past the end of the file"}},
                      BrokenCase{"truncated_header", [] { return Bytes{1, 0, 0, 0, 2, 0}; }, {"inside the pak header"}},
                      BrokenCase{"index_past_end",
                                 [] {
                                   Bytes pak = MakePak();
                                   // A packed index as long as the whole file, starting 16 bytes
                                   // in, ends 16 bytes past the end.
                                   PutU32(pak, 12, static_cast<std::uint32_t>(pak.size()));
                                   return pak;
                                 },
                                 {"packed index", "past the end"}},
                      BrokenCase{"index_shorter_than_header_says",
                                 [] {
                                   Bytes pak = MakePak();
                                   // The header now claims 40 bytes more than the index actually
                                   // inflates to.
                                   PutU32(pak, 8, GetU32(pak, 8) + 40);
                                   return pak;
                                 },
                                 {"the index inflates to"}},
                      BrokenCase{"more_records_than_the_index_holds",
                                 [] {
                                   Bytes pak = MakePak();
                                   // The index holds two records; a count of 3 makes the third
                                   // read run off its end.
                                   PutU32(pak, 4, 3);
                                   return pak;
                                 },
                                 {"record 3 of 3", "past the end of the index"}},
                      BrokenCase{"damaged_index_stream",
                                 [] {
                                   Bytes pak = MakePak();
                                   // XORs ten bytes with 0x5A, starting two bytes into the packed
                                   // index.
                                   for (std::size_t i = kHeader + 2; i < kHeader + 12; ++i) pak[i] ^= 0x5A;
                                   return pak;
                                 },
                                 {"index does not inflate"}},
                      BrokenCase{"entry_outside_the_file",
                                 [] { return MakePak(5000000); },
                                 {"cg\\b.bin", "past the end of the file"}},
                      BrokenCase{"bad_zlib_stream",
                                 [] {
                                   Bytes pak = MakePak();
                                   // The first entry, the packed text, starts at data offset 0; 40
                                   // of its bytes from 20 on become 0xFF.
                                   const std::size_t data = kHeader + GetU32(pak, 12);
                                   for (std::size_t i = data + 20; i < data + 60; ++i) pak[i] = 0xFF;
                                   return pak;
                                 },
                                 {"script\\a.txt", "does not inflate"}},
                      BrokenCase{"bad_adler_trailer",
                                 [] {
                                   Bytes pak = MakePak();
                                   const std::size_t data = kHeader + GetU32(pak, 12);
                                   // data + (size - data - 3000) is simply size - 3000, the end of
                                   // the packed text; its last byte ends the Adler-32 trailer, so
                                   // one flipped bit leaves the deflate data decodable but the
                                   // check failing.
                                   const std::size_t end = data + (pak.size() - data - 3000);
                                   pak[end - 1] ^= 0x01;
                                   return pak;
                                 },
                                 {"script\\a.txt", "does not inflate"}}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.what); });

}  // namespace
