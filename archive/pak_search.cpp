// The search for a requested name in a directory's .pak files, and the
// directory test it makes first. Every number taken from a pak is checked
// against the bytes really there before it is used; a pak that fails a check
// is passed over as one that does not hold the name.
#include "archive/pak_search.h"

#include <algorithm>
#include <vector>

#include "archive/file_listing.h"
#include "archive/oc_archive.h"
#include "archive/pak_format.h"
#include "archive/pak_index_reader.h"
#include "platform/platform.h"

namespace {

bool EndsWithSeparator(const char* text) {
  if (text == nullptr || *text == '\0') return false;
  const char* end = text + platform::lstrlenA(text);
  const char* last = platform::CharPrevA(text, end);
  return last + 1 == end && *last == '\\';
}

// True for "\" and "X:\": the separator is the root itself, and dropping it
// would name no directory at all (or the drive's current directory).
bool IsRoot(const char* text) {
  if (text[0] == '\\' && text[1] == '\0') return true;
  const char* second = platform::CharNextA(text);
  return *second == ':' && second[1] == '\\' && second[2] == '\0';
}

// directory with one trailing "\" dropped, unless it is a root.
TextString TrimmedDirectory(const char* directory) {
  TextString dir;
  dir.Assign(directory != nullptr ? directory : "");
  if (EndsWithSeparator(dir.data) && !IsRoot(dir.data)) {
    dir.cursor = platform::CharPrevA(dir.data, dir.data + dir.length);
    dir.Erase(0, -1);
  }
  return dir;
}

TextString JoinPath(const char* dir, const char* name) {
  TextString path;
  path.Format(EndsWithSeparator(dir) ? "%s%s" : "%s\\%s", dir, name);
  return path;
}

// Leaves the archive on nothing, with no record or name of the pak kept.
void DiscardPak(OCArchive& archive) {
  archive.Close();
  archive.openedName.Clear();
  *archive.entry = PakIndexEntry();
}

// The records of the pak the archive stands on, read into its entry until one
// matches key; true when the archive was left on that entry. A pak refused on
// the way, or whose matching record cannot be entered, holds no name.
bool FindInPak(OCArchive& archive, const TextString& key) {
  PakIndexReader reader(archive);
  if (!reader.ReadHeader()) return false;
  PakIndexEntry& entry = *archive.entry;
  entry.header = reader.header();
  if (!reader.StartRecords()) return false;
  return reader.NextNamed(entry, key) && reader.Enter(entry);
}

// Opens path as a pak on the archive and looks for key in it. On a miss the
// archive is left on nothing.
bool SearchPak(OCArchive& archive, const char* path, const TextString& key) {
  *archive.entry = PakIndexEntry();
  // A pak is a file on disk: it is never itself looked for in the paks.
  const bool found = archive.Open(path, OCArchive::ModeRead | OCArchive::FlagDiskOnly) != 0 && FindInPak(archive, key);
  if (!found) DiscardPak(archive);
  return found;
}

}  // namespace

TextString PakSearchKey(const char* name) {
  TextString key;
  key.Assign(name != nullptr ? name : "");
  key.ReplaceAll("\\\\", "\\");
  return key;
}

std::vector<TextString> PaksInSearchOrder(const char* directory) {
  const TextString dir = TrimmedDirectory(directory);
  std::vector<TextString> paks;
  const TextString pattern = JoinPath(dir.data, "*.pak");
  archive_detail::ForEachFile(pattern.data, [&](const platform::FindData& found) {
    paks.push_back(JoinPath(dir.data, found.fileName));
    return true;
  });
  std::stable_sort(paks.begin(), paks.end(),
                   [](const TextString& a, const TextString& b) { return PakTriedBefore(a.data, b.data); });
  return paks;
}

bool PakTriedBefore(const char* a, const char* b) { return platform::lstrcmpiA(a, b) < 0; }

bool PakNameMatches(const TextString& key, const char* name) {
  const auto count = static_cast<std::size_t>(key.length);
  if (key.data == nullptr || count == 0) return true;
  return platform::CompareNoCaseBytes(key.data, name != nullptr ? name : "", count) == 0;
}

bool PakStoredNameMatches(const TextString& key, std::string_view storedName) {
  const auto count = static_cast<std::size_t>(key.length);
  if (key.data == nullptr || count == 0) return true;
  // A shorter name ends (at its terminator) where the key still has a
  // character; the compare reads none of the bytes after the first count.
  if (storedName.size() < count) return false;
  return platform::CompareNoCaseBytes(key.data, storedName.data(), count) == 0;
}

std::string PakNameFold(const char* name) { return platform::FoldCase(name != nullptr ? name : ""); }

std::int32_t SearchPakDirectory(OCArchive& archive, const char* directory, const char* name) {
  const TextString key = PakSearchKey(name);
  const TextString dir = TrimmedDirectory(directory);
  if (PathExists(dir.data) == 0) return 0;
  for (const TextString& path : PaksInSearchOrder(dir.data)) {
    if (SearchPak(archive, path.data, key)) return 1;
  }
  return 0;
}

std::int32_t PathExists(const char* path) {
  if (path == nullptr) return 0;
  if (path[0] != '\\') {
    const char* second = platform::CharNextA(path);
    if (*second == ':') {
      const char* end = platform::CharNextA(platform::CharNextA(second));
      TextString root;
      root.AssignRange(path, static_cast<std::int32_t>(end - path));
      platform::DWORD maximumComponentLength = 0;
      platform::DWORD fileSystemFlags = 0;
      if (!platform::GetVolumeInformationA(root.data, &maximumComponentLength, &fileSystemFlags)) return 0;
    }
  }
  return platform::GetFileAttributesA(path) != platform::INVALID_FILE_ATTRIBUTES ? 1 : 0;
}
