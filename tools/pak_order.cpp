// Where a pak stands in the game's order, computed with the archive's own
// order and name match.
#include "tools/pak_order.h"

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
  // Made once a pak before it is met: most folders have none, and a key per
  // entry costs as much as the name.
  std::vector<TextString> keys;

  // The game opens a loose file before it looks into any pak.
  std::vector<bool> taken(entryNames.size(), false);
  Shadow loose;
  for (std::size_t i = 0; i < entryNames.size(); ++i) {
    const platform::DWORD attributes = platform::GetFileAttributesA(InFolder(folder, entryNames[i]).c_str());
    if (attributes == platform::INVALID_FILE_ATTRIBUTES || (attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0) {
      continue;
    }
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
    PakIndex index;
    try {
      index = PakFile(AnsiPath{path.data}).ReadIndex();
    } catch (const PakError&) {
      continue;
    }
    if (keys.empty()) {
      for (const std::string& entryName : entryNames) keys.push_back(PakSearchKey(entryName.c_str()));
    }
    Shadow shadow{name, 0, ""};
    for (std::size_t i = 0; i < entryNames.size(); ++i) {
      if (taken[i]) continue;
      for (const PakRecord& record : index.records) {
        if (!PakNameMatches(keys[i], record.entry.name.data)) continue;
        taken[i] = true;
        if (shadow.entries++ == 0) shadow.first = entryNames[i];
        break;
      }
    }
    if (shadow.entries != 0) standing.shadows.push_back(shadow);
  }
  return standing;
}

}  // namespace paktool
