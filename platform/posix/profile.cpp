// GetPrivateProfileStringA over an INI file of code page 932 bytes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/posix_support.h"

namespace platform {
namespace {

using posix::CharLength;

struct Entry {
  std::string key;
  std::string value;
  std::string raw;  // as written, quotes included
};

struct Section {
  std::string name;
  std::vector<Entry> entries;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string Trim(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Windows drops one pair of matching quotes around a value.
std::string Unquote(const std::string& value) {
  const std::size_t size = value.size();
  if (size >= 2 && (value[0] == '"' || value[0] == '\'') && value[size - 1] == value[0]) {
    return value.substr(1, size - 2);
  }
  return value;
}

// A name without a directory lives in the Windows directory.
std::string ProfilePath(const char* fileName) {
  for (const char* p = fileName; *p != '\0'; p += CharLength(p)) {
    if (*p == '\\' || *p == '/') return fileName;
  }
  const char* windowsDirectory = std::getenv("WINDIR");
  std::string directory = windowsDirectory != nullptr && *windowsDirectory != '\0' ? windowsDirectory : "/etc";
  // $WINDIR is a file-system path already; only the name is in code page 932.
  return Utf8ToAnsi(directory) + "\\" + fileName;
}

// Lines end at a CR, an LF or both, as Windows reads them.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::optional<std::vector<Section>> LoadProfile(const char* fileName) {
  const auto path = posix::ToSystemPath(ProfilePath(fileName).c_str());
  if (!path) return std::nullopt;
  std::ifstream stream(*path, std::ios::binary);
  if (!stream) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  const std::string text{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  std::vector<Section> sections;
  for (const std::string& line : Lines(text)) {
    const std::string trimmed = Trim(line);
    if (!trimmed.empty() && trimmed[0] == '[') {
      // The name runs to the last "]" of the line, found character-wise
      // since 0x5D is also a trail byte; blanks inside the brackets are no
      // part of it.
      const char* close = FindLastChar(trimmed.c_str(), ']');
      if (close == nullptr) continue;
      sections.push_back({Trim(std::string(trimmed.c_str() + 1, close)), {}});
      continue;
    }
    const std::size_t equals = trimmed.find('=');
    if (sections.empty() || equals == std::string::npos) continue;
    const std::string raw = Trim(trimmed.substr(equals + 1));
    sections.back().entries.push_back({Trim(trimmed.substr(0, equals)), Unquote(raw), raw});
  }
  return sections;
}

const Section* FindSection(const std::vector<Section>& sections, const char* name) {
  // A header with nothing but blanks in its brackets names no section.
  for (const Section& section : sections) {
    if (!section.name.empty() && CompareNoCase(section.name.c_str(), name) == 0) return &section;
  }
  return nullptr;
}

const Entry* FindEntry(const Section& section, const char* key) {
  for (const Entry& entry : section.entries) {
    if (CompareNoCase(entry.key.c_str(), key) == 0) return &entry;
  }
  return nullptr;
}

// Copies text cut to size - 1 bytes; the bytes copied, without the NUL. A
// cut text keeps only whole characters, and Windows then puts the NUL at the
// end of the buffer and answers size - 1 all the same: a byte left over by a
// double-byte character that did not fit stays as it was.
DWORD CopyCut(const std::string& text, char* buffer, DWORD size) {
  if (text.size() <= size - 1) {
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
  }
  std::size_t length = 0;
  while (length < text.size()) {
    const std::size_t next = length + std::max<std::size_t>(CharLength(text.c_str() + length), 1);
    if (next > size - 1) break;
    length = next;
  }
  std::memcpy(buffer, text.data(), length);
  buffer[size - 1] = '\0';
  return size - 1;
}

// Names one after another, each with its NUL, and one more NUL at the end.
// Windows cuts a list that does not fit in characters, not bytes: it keeps
// size - 2 characters and two NULs, then answers the bytes those characters
// take (what still fits of them, in whole characters).
DWORD CopyList(const std::vector<std::string>& names, char* buffer, DWORD size) {
  std::string list;
  for (const std::string& name : names) list.append(name).push_back('\0');
  std::vector<std::size_t> starts;  // the offset of each character of the list
  for (std::size_t at = 0; at < list.size(); at += std::max<std::size_t>(CharLength(list.c_str() + at), 1)) {
    starts.push_back(at);
  }
  // A list that would fill the buffer exactly is cut too.
  if (starts.size() + 1 >= size) {
    const std::size_t keep = size >= 2 ? size - 2 : 0;
    list.resize(keep < starts.size() ? starts[keep] : list.size());
  }
  if (list.size() > size - 1) return CopyCut(list, buffer, size);
  std::memcpy(buffer, list.data(), list.size());
  buffer[list.size()] = '\0';
  if (list.size() + 1 < size) buffer[list.size() + 1] = '\0';
  return static_cast<DWORD>(list.size());
}

}  // namespace

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* buffer, DWORD size,
                               const char* fileName) {
  if (buffer == nullptr || size == 0) return 0;
  // Windows drops the trailing blanks of the default.
  std::string fallback = defaultValue != nullptr ? defaultValue : "";
  while (!fallback.empty() && fallback.back() == ' ') fallback.pop_back();
  const auto sections = fileName != nullptr ? LoadProfile(fileName) : std::nullopt;
  if (!sections)
    return section != nullptr && key != nullptr ? CopyCut(fallback, buffer, size) : CopyList({}, buffer, size);
  if (section == nullptr) {
    std::vector<std::string> names;
    for (const Section& each : *sections) {
      if (!each.name.empty()) names.push_back(each.name);
    }
    return CopyList(names, buffer, size);
  }
  // A section that is not there, or holds no key, answers the default, keys
  // asked for or not.
  const Section* found = FindSection(*sections, section);
  // A key list cut to nothing answers the default as well.
  if (key == nullptr && found != nullptr && !found->entries.empty() && size > 2) {
    std::vector<std::string> keys;
    for (const Entry& entry : found->entries) keys.push_back(entry.key);
    return CopyList(keys, buffer, size);
  }
  const Entry* entry = found != nullptr && key != nullptr ? FindEntry(*found, key) : nullptr;
  if (entry == nullptr) return CopyCut(fallback, buffer, size);
  // Windows cuts a quoted value with its quotes, then drops the opening one.
  if (entry->raw.size() != entry->value.size() && entry->raw.size() > size - 1) {
    CopyCut(entry->raw, buffer, size);
    const std::size_t kept = std::strlen(buffer);
    if (kept == 0) return 0;
    std::memmove(buffer, buffer + 1, kept);
    return static_cast<DWORD>(kept - 1);
  }
  return CopyCut(entry->value, buffer, size);
}

}  // namespace platform
