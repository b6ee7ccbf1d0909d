// Where a pak stands in the game's order, computed with the archive's own
// order and name match.
#include "tools/pak_order.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "archive/pak_search.h"
#include "platform/platform.h"
#include "tools/pak_reader.h"

namespace paktool {
namespace {

// A path as the game's search forms it from the folder and a file name.
std::string InFolder(const std::string& folder, const std::string& name) { return folder + "\\" + name; }

std::string FileNameOf(const char* path) {
  const char* slash = platform::FindLastChar(path, '\\');
  return slash != nullptr ? slash + 1 : path;
}

// Which entry names are files in the folder. A missing directory holds none of
// its names, and is asked about once: a miss on disk makes the platform look
// through the directory above for the name in another case, and a pak's
// entries share a few directories.
class LooseFiles {
 public:
  explicit LooseFiles(std::string folder) : folder_(std::move(folder)) {}

  bool Has(const std::string& name) {
    const char* slash = platform::FindLastChar(name.c_str(), '\\');
    if (slash != nullptr && !HasDirectory(std::string(name.c_str(), slash))) return false;
    return IsFile(InFolder(folder_, name));
  }

 private:
  static bool IsFile(const std::string& path) {
    const platform::DWORD attributes = platform::GetFileAttributesA(path.c_str());
    return attributes != platform::INVALID_FILE_ATTRIBUTES && (attributes & platform::FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

  bool HasDirectory(const std::string& directory) {
    const auto known = directories_.find(directory);
    if (known != directories_.end()) return known->second;
    const platform::DWORD attributes = platform::GetFileAttributesA(InFolder(folder_, directory).c_str());
    const bool exists =
        attributes != platform::INVALID_FILE_ATTRIBUTES && (attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0;
    directories_.emplace(directory, exists);
    return exists;
  }

  std::string folder_;
  std::unordered_map<std::string, bool> directories_;
};

// Whether a name in sorted holds key at its start: those names sort together,
// from the first that is not below key.
bool HasNameBeginningWith(const std::vector<std::string>& sorted, const std::string& key) {
  const auto first = std::lower_bound(sorted.begin(), sorted.end(), key);
  return first != sorted.end() && first->starts_with(key);
}

}  // namespace

bool TriedBefore(const std::string& folder, const std::string& a, const std::string& b) {
  return PakTriedBefore(InFolder(folder, a).c_str(), InFolder(folder, b).c_str());
}

std::optional<std::string> NameTriedBefore(const std::string& folder, const std::string& name,
                                           const std::vector<std::string>& others) {
  for (const char lead : {'0', '!'}) {
    for (std::size_t count = 1; count <= 8; ++count) {
      const std::string candidate = std::string(count, lead) + name;
      bool first = true;
      for (const std::string& other : others) first = first && TriedBefore(folder, candidate, other);
      if (first) return candidate;
    }
  }
  return std::nullopt;
}

Standing StandingOf(const std::string& folder, const std::string& fileName,
                    const std::vector<std::string>& entryNames) {
  Standing standing;

  // The game opens a loose file before it looks into any pak.
  std::vector<bool> taken(entryNames.size(), false);
  Shadow loose;
  LooseFiles looseFiles(folder);
  for (std::size_t i = 0; i < entryNames.size(); ++i) {
    if (!looseFiles.Has(entryNames[i])) continue;
    taken[i] = true;
    if (loose.entries++ == 0) loose.first = entryNames[i];
  }
  if (loose.entries != 0) standing.shadows.push_back(loose);

  for (const TextString& path : PaksInSearchOrder(folder.c_str())) {
    const std::string name = FileNameOf(path.data);
    if (platform::CompareNoCase(name.c_str(), fileName.c_str()) == 0) {
      standing.listed = true;
      break;
    }
    std::vector<std::string> recordNames;
    try {
      PakFile(AnsiPath{path.data}).ForEachRecord([&](const PakRecord& record) {
        recordNames.push_back(PakNameFold(record.entry.name.data));
      });
    } catch (const PakError&) {
      continue;
    }
    std::sort(recordNames.begin(), recordNames.end());
    Shadow shadow{name, 0, ""};
    for (std::size_t i = 0; i < entryNames.size(); ++i) {
      // Folded again for each pak rather than kept: a key per entry costs as
      // much memory as the name, and most folders have a pak or two.
      if (taken[i] || !HasNameBeginningWith(recordNames, PakNameFold(PakSearchKey(entryNames[i].c_str()).data))) {
        continue;
      }
      taken[i] = true;
      if (shadow.entries++ == 0) shadow.first = entryNames[i];
    }
    if (shadow.entries != 0) standing.shadows.push_back(shadow);
  }
  return standing;
}

}  // namespace paktool
