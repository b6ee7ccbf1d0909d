// Platform paths (code page 932, either separator) to file-system paths.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/posix/posix_support.h"

namespace platform::posix {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// The entry of directory whose name equals name without regard to case, the
// way Windows compares names (in code page 932), or "" when there is none.
std::string FindNameIgnoringCase(const std::string& directory, const std::string& name) {
  const std::unique_ptr<DIR, int (*)(DIR*)> stream(opendir(directory.empty() ? "." : directory.c_str()), closedir);
  if (!stream) return {};
  const std::string wanted = Utf8ToAnsi(name);
  while (const dirent* item = readdir(stream.get())) {
    if (CompareNoCase(Utf8ToAnsi(item->d_name).c_str(), wanted.c_str()) == 0) return item->d_name;
  }
  return {};
}

// Windows finds "Script\Product.INI" when the disk holds script/product.ini:
// where a component does not exist as written, take the entry that matches
// it without regard to case. Components past the first missing one (a file
// about to be created) stay as written.
std::string ResolveCase(const std::string& path) {
  if (Exists(path)) return path;
  const bool absolute = !path.empty() && path[0] == '/';
  std::string resolved(absolute ? 1 : 0, '/');
  bool matching = true;
  std::size_t start = absolute ? 1 : 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    std::string component = path.substr(start, end - start);
    if (matching && !component.empty() && component != "." && component != "..") {
      std::string candidate = resolved;
      candidate.append(component);
      if (!Exists(candidate)) {
        std::string found = FindNameIgnoringCase(resolved, component);
        matching = !found.empty();
        if (matching) component = std::move(found);
      }
    }
    resolved.append(component);
    if (end < path.size()) resolved.push_back('/');
    start = end + 1;
  }
  return resolved;
}

// Characters no Windows name can hold; "*" and "?" are wildcards, which only
// FindFirstFileA takes (in the part of a pattern after its last separator).
bool IsInvalidInName(char c) {
  return c == '*' || c == '?' || c == '<' || c == '>' || c == '|' || c == '"' ||
         (static_cast<unsigned char>(c) < 0x20 && c != '\0');
}

// Windows drops the dots and blanks that end the last name of a path and the
// dots that end a folder's name ("script.\\product.ini ." is
// script\\product.ini); "." and ".." keep their meaning.
std::string DropTrailingDotsAndBlanks(const std::string& path) {
  std::string out;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    std::string component = path.substr(start, end - start);
    if (component != "." && component != "..") {
      const bool last = end == path.size();
      const std::size_t keep = component.find_last_not_of(last ? ". " : ".");
      if (keep != std::string::npos) component.erase(keep + 1);
    }
    out += component;
    if (end < path.size()) out.push_back('/');
    start = end + 1;
  }
  return out;
}

}  // namespace

std::optional<std::string> ToSystemPath(const char* path) {
  if (path == nullptr || *path == '\0') {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return std::nullopt;
  }
  // "X:..." names a drive, and POSIX has none.
  if (IsAsciiLetter(path[0]) && path[1] == ':') {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return std::nullopt;
  }
  // Separators are found character-wise: a trail byte 0x5C is part of a name.
  std::string ansi;
  for (const char* p = path; *p != '\0'; p += CharLength(p)) {
    if (CharLength(p) == 1 && IsInvalidInName(*p)) {
      SetLastError(ERROR_INVALID_NAME);
      return std::nullopt;
    }
    if (*p == '\\') {
      ansi.push_back('/');
    } else {
      ansi.append(p, CharLength(p));
    }
  }
  ansi = DropTrailingDotsAndBlanks(ansi);
  bool ok = false;
  std::string utf8 = AnsiToUtf8(ansi, &ok);
  if (!ok) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  return ResolveCase(utf8);
}

std::string FromSystemName(const std::string& name) { return Utf8ToAnsi(name); }

void SetLastErrorForPath(int error, const std::string& systemPath) {
  if (error == ENOENT) {
    // Windows tells a missing file from a missing folder on the way to it.
    std::string folder = systemPath;
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    const std::size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : folder.substr(0, slash));
    struct stat info {};
    const bool folderThere = stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    SetLastError(folderThere ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    // The look at the folder must not change the reason LastErrorText gives.
    errno = error;
    return;
  }
  SetLastErrorFromErrno(error);
}

}  // namespace platform::posix
