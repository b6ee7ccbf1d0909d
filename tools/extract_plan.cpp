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
// file where the file system ignores case, are caught everywhere alike. An
// entry's key is its RelativePath folded: that is already normal ("/"
// between components, none empty, "." or ".."), so it needs no trip through
// a path.
const std::string& FoldInPlace(std::string& key) {
  std::transform(key.begin(), key.end(), key.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return key;
}

// The manifest's key, in the same form as an entry's.
std::string PathKey(const fs::path& path) {
  const std::u8string text = path.lexically_normal().generic_u8string();
  std::string key(text.begin(), text.end());
  FoldInPlace(key);
  return key;
}

// before, the entry's name as Quoted gives it, then the rest, in one string:
// a plan of a damaged pak holds a message per entry.
std::string Problem(const char* before, const std::string& name, const char* middle, const char* reason) {
  std::string message = before;
  message += Quoted(name);
  message += middle;
  message += reason;
  return message;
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
      std::string other = *RelativePath(records_[it->second].rawName);
      if (FoldInPlace(other) == key) return false;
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
  std::string relative;
  if (const char* refused = PlaceEntryJoined(name, relative)) {
    if (refusal != nullptr) *refusal = refused;
    return std::nullopt;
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
  TakenPaths taken(records, std::move(manifestKey));
  // Without patterns every record is selected: room for all at once. A
  // pattern may pick few of many, so the list then grows as it needs.
  if (patterns.empty()) plan.entries.reserve(records.size());
  std::string relative;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const CompactRecord& record = records[i];
    if (!Selected(patterns, record.rawName, plan.matched)) continue;
    plan.selected[i] = true;
    // RelativePath, in a string reused from entry to entry.
    if (const char* refusal = PlaceEntryJoined(record.rawName, relative)) {
      plan.problems.push_back(Problem("refused entry ", record.rawName, ": ", refusal));
    } else if (!taken.Take(FoldInPlace(relative), static_cast<std::uint32_t>(i))) {
      plan.problems.push_back(Problem("entry ", record.rawName, " not extracted: ",
                                      "it lands on the same file as an earlier entry or the manifest"));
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
