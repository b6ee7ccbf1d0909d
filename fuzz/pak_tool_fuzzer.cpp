// Fuzz target: the input is a pak in memory, read through the pak tool's
// reader as list, verify and extract read it: the index and its problems,
// each record's extent and name display, extract's plan (placement, name
// collisions, and whether the pak's layout can be reproduced),
// and the first entries.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "tools/extract_plan.h"
#include "tools/pak_names.h"
#include "tools/pak_reader.h"

namespace {

// Reading inflates packed entries; a few per input keep the run fast.
constexpr int kReadEntries = 4;

void ListAndPlan(paktool::PakFile& pak) {
  const paktool::PakIndex index = pak.ReadIndex();
  // No file is touched: the plan only names the files extract would write.
  paktool::Records records;
  for (const paktool::PakRecord& record : index.records) records.push_back(paktool::CompactRecord::Of(record));
  static const std::filesystem::path base("/extract");
  static const std::optional<std::filesystem::path> manifest("/extract/pak-manifest.json");
  const paktool::ExtractPlan plan = paktool::PlanExtract(records, {}, base, manifest);
  (void)paktool::Reproducible(pak.header(), records, plan);
  for (const std::uint32_t planned : plan.entries) (void)pak.Expand(records[planned]);
  int read = 0;
  for (const paktool::PakRecord& record : index.records) {
    bool escaped = false;
    (void)paktool::NameToUtf8(record.rawName, &escaped);
    (void)paktool::ToHex(record.rawName);
    (void)paktool::MatchPattern("*\\*.txt", record.rawName);
    if (!pak.CheckExtent(record).empty() || read == kReadEntries) continue;
    ++read;
    std::string stream;
    std::size_t delivered = 0;
    try {
      pak.ReadEntry(
          record, [&](const std::uint8_t*, std::size_t size) { delivered += size; },
          record.entry.IsPacked() ? &stream : nullptr);
    } catch (const paktool::EntryError&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  try {
    paktool::PakFile pak(paktool::PakImage{data, static_cast<std::uint32_t>(size), "fuzz.pak"});
    ListAndPlan(pak);
  } catch (const paktool::PakError&) {
  }
  return 0;
}
