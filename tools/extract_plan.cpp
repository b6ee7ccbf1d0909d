// pak extract's plan: the selection, the placement of each entry and the
// name collisions.
#include "tools/extract_plan.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "archive/pak_writer.h"
#include "tools/pak_names.h"

namespace paktool {
namespace {

namespace fs = std::filesystem;

// Folds ASCII letters, so entries differing only in case, which land on one
// file where the file system ignores case, are caught everywhere alike.
std::string Folded(std::string key) {
  std::transform(key.begin(), key.end(), key.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return key;
}

// An entry's key: RelativePath is already normal ("/" between components,
// none empty, "." or ".."), so it needs no trip through a path.
std::string EntryKey(const std::string& relative) { return Folded(relative); }

// The manifest's key, in the same form as an entry's.
std::string PathKey(const fs::path& path) {
  const std::u8string text = path.lexically_normal().generic_u8string();
  return Folded(std::string(text.begin(), text.end()));
}

// Marks in matched every pattern the name matches.
bool Selected(const std::vector<std::string>& patterns, const std::string& name, std::vector<bool>& matched) {
  bool selected = patterns.empty();
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    if (MatchPattern(patterns[i], name)) selected = matched[i] = true;
  }
  return selected;
}

// Whether the records lie as create lays them out, one after the other.
bool SequentialLayout(const PakHeader& header, const Records& records) {
  std::uint64_t nameBytes = 0;
  for (const CompactRecord& record : records) nameBytes += record.rawName.size();
  std::uint64_t offset = PakFirstDataOffset(header.version, records.size(), nameBytes);
  for (const CompactRecord& record : records) {
    if (record.dataOffset != offset) return false;
    offset += record.isPacked ? record.packedSize : record.size;
  }
  return true;
}

// The folded paths already taken, held as hashes with the record that took
// each (a string apiece would cost more than the record itself); a hash met
// again is confirmed against that record's own path.
class TakenPaths {
 public:
  TakenPaths(const Records& records, std::optional<std::string> manifest)
      : records_(records), manifest_(std::move(manifest)) {}
  // False when key is already taken; else takes it for record.
  bool Take(const std::string& key, std::uint32_t record) {
    if (manifest_ && key == *manifest_) return false;
    const std::size_t hash = std::hash<std::string>{}(key);
    const auto [first, last] = taken_.equal_range(hash);
    for (auto it = first; it != last; ++it) {
      if (EntryKey(*RelativePath(records_[it->second].rawName)) == key) return false;
    }
    taken_.emplace(hash, record);
    return true;
  }

 private:
  const Records& records_;
  std::optional<std::string> manifest_;
  std::unordered_multimap<std::size_t, std::uint32_t> taken_;
};

}  // namespace

std::string Quoted(const std::string& name) {
  std::string quoted(1, '\'');
  quoted += NameToUtf8(name);
  quoted += '\'';
  return quoted;
}

std::optional<std::string> RelativePath(const std::string& name, std::string* refusal) {
  const EntryPlacement placement = PlaceEntry(name);
  if (!placement.refusal.empty()) {
    if (refusal != nullptr) *refusal = placement.refusal;
    return std::nullopt;
  }
  std::string relative;
  for (const std::string& component : placement.components) {
    if (!relative.empty()) relative += '/';
    relative += component;
  }
  return relative;
}

ExtractPlan PlanExtract(const Records& records, const std::vector<std::string>& patterns, const fs::path& base,
                        const std::optional<fs::path>& manifestPath) {
  ExtractPlan plan;
  plan.matched.assign(patterns.size(), false);
  plan.selected.assign(records.size(), false);
  plan.planned.assign(records.size(), false);
  std::optional<std::string> manifestKey;
  if (manifestPath) manifestKey = PathKey(manifestPath->lexically_relative(base));
  TakenPaths taken(records, manifestKey);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const CompactRecord& record = records[i];
    if (!Selected(patterns, record.rawName, plan.matched)) continue;
    plan.selected[i] = true;
    std::string refusal;
    const std::optional<std::string> relative = RelativePath(record.rawName, &refusal);
    if (!relative) {
      plan.problems.push_back("refused entry " + Quoted(record.rawName) + ": " + refusal);
    } else if (!taken.Take(EntryKey(*relative), static_cast<std::uint32_t>(i))) {
      plan.problems.push_back("entry " + Quoted(record.rawName) +
                              " not extracted: it lands on the same file as an earlier entry or the manifest");
    } else {
      plan.entries.push_back(static_cast<std::uint32_t>(i));
      plan.planned[i] = true;
    }
  }
  return plan;
}

bool Reproducible(const PakHeader& header, const Records& records, const ExtractPlan& plan) {
  if (records.size() != header.entryCount || plan.entries.size() != records.size()) return false;
  return SequentialLayout(header, records);
}

}  // namespace paktool
