// pak extract's plan: the selection, the placement of each entry, the name
// collisions, and the manifest.
#include "tools/extract_plan.h"

#include <algorithm>
#include <set>

#include "archive/pak_writer.h"
#include "tools/pak_names.h"

namespace paktool {
namespace {

namespace fs = std::filesystem;

// Folds ASCII letters, so entries differing only in case, which land on one
// file where the file system ignores case, are caught everywhere alike.
std::string FoldedKey(const fs::path& path) {
  std::string key = PathToUtf8(path.lexically_normal());
  std::transform(key.begin(), key.end(), key.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return key;
}

// Marks in matched every pattern the name matches.
bool Selected(const std::vector<std::string>& patterns, const std::string& name, std::vector<bool>& matched) {
  bool selected = patterns.empty();
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    if (MatchPattern(patterns[i], name)) selected = matched[i] = true;
  }
  return selected;
}

bool SequentialLayout(const PakHeader& header, const PakIndex& index) {
  std::uint64_t nameBytes = 0;
  for (const PakRecord& record : index.records) nameBytes += record.rawName.size();
  std::uint64_t offset = PakFirstDataOffset(header.version, index.records.size(), nameBytes);
  for (const PakRecord& record : index.records) {
    if (record.entry.dataOffset != offset) return false;
    offset += record.entry.IsPacked() ? record.entry.packedSize : record.entry.size;
  }
  return true;
}

}  // namespace

std::string Quoted(const std::string& name) {
  std::string quoted(1, '\'');
  quoted += NameToUtf8(name);
  quoted += '\'';
  return quoted;
}

ExtractPlan PlanExtract(const PakHeader& header, const PakIndex& index, const std::vector<std::string>& patterns,
                        const fs::path& base, const std::optional<fs::path>& manifestPath) {
  ExtractPlan plan;
  Manifest& manifest = plan.manifest;
  manifest.version = header.version;
  manifest.keyText = StoredKeyText(header);
  manifest.sizeKey = HasKeyFields(header.version) ? header.sizeKey : 0;
  plan.matched.assign(patterns.size(), false);
  std::set<std::string> taken;
  if (manifestPath) taken.insert(FoldedKey(*manifestPath));
  for (std::size_t i = 0; i < index.records.size(); ++i) {
    const PakRecord& record = index.records[i];
    if (!Selected(patterns, record.rawName, plan.matched)) continue;
    ManifestEntry entry{record.rawName,     std::nullopt, record.entry.IsPacked(),
                        record.entry.spare, std::nullopt, std::nullopt};
    const EntryPlacement placement = PlaceEntry(record.rawName);
    if (!placement.refusal.empty()) {
      plan.problems.push_back("refused entry " + Quoted(record.rawName) + ": " + placement.refusal);
    } else {
      std::string relative;
      for (const std::string& component : placement.components) {
        if (!relative.empty()) relative += '/';
        relative += component;
      }
      const fs::path target = base / Utf8Path(relative);
      if (!taken.insert(FoldedKey(target)).second) {
        plan.problems.push_back("entry " + Quoted(record.rawName) +
                                " not extracted: it lands on the same file as an earlier entry or the manifest");
      } else {
        entry.path = relative;
        plan.entries.push_back({i, target});
      }
    }
    manifest.entries.push_back(std::move(entry));
  }
  return plan;
}

bool Reproducible(const PakHeader& header, const PakIndex& index, const Manifest& manifest) {
  if (!index.problems.empty() || index.records.size() != header.entryCount) return false;
  for (const ManifestEntry& entry : manifest.entries) {
    if (!entry.path || (entry.packed && !entry.stream)) return false;
  }
  return SequentialLayout(header, index);
}

}  // namespace paktool
