// What pak serve shows of one game folder: its sources (loose files and paks),
// the merged view the game sees, and the entries' bytes, addressed by source
// and index only. Read once at start; const afterwards, so any number of
// request threads may share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tools/folder_view.h"
#include "tools/pak_reader.h"

namespace paktool {

// One page of a listing, as the page asks for it.
struct ListQuery {
  std::string filter;  // UTF-8; "*" and "?" as in patterns, else a part of the name
  std::string folder;  // UTF-8, "\" between components; "" for every folder
  std::string sort;    // "name", "size", "source"; "" for the natural order
  bool descending = false;
  std::size_t offset = 0;
  std::size_t limit = 200;  // capped at kMaxPage
};
inline constexpr std::size_t kMaxPage = 2000;

// A name compared as the game compares names: letter case aside, double-byte
// characters whole, "/" standing for "\". Without "*" or "?" the text may
// stand anywhere in the name.
class NameFilter {
 public:
  explicit NameFilter(const std::string& utf8Text);
  bool Matches(const std::string& name) const;  // name in code page 932

 private:
  std::string pattern_;
};

// An entry's bytes as the game reads them arrive in order through this.
using ByteSink = std::function<void(const std::uint8_t*, std::size_t)>;

// What a request may address: source 0 is the loose files, source n the
// folder's nth pak in the game's order; index counts in that source.
struct EntryAddress {
  std::size_t source = 0;
  std::size_t index = 0;
};

struct EntryInfo {
  std::string name;  // code page 932
  std::uint64_t size = 0;
  std::string problem;  // why its data cannot be read whole, or ""
};

class ServeCatalog {
 public:
  // Reads the folder (code page 932 path; the current directory, as the game
  // sees it), shown as displayName (UTF-8). Throws FolderError when it cannot
  // be listed.
  ServeCatalog(const std::string& ansiFolder, std::string displayName);

  // Sources, paks' headers and problems.
  nlohmann::json Summary() const;
  // One page of the merged view.
  nlohmann::json Files(const ListQuery& query) const;
  // The folders of the merged view with the number of names in and below each.
  nlohmann::json Folders() const;
  // One pak's header and one page of its entries (index order unless sorted).
  // Null when source is not a pak.
  std::optional<nlohmann::json> Pak(std::size_t source, const ListQuery& query) const;

  // Null when the address is outside the folder's sources and entries.
  std::optional<EntryInfo> Entry(const EntryAddress& address) const;
  // Hands the entry's bytes to sink. Throws EntryError (and whatever sink
  // throws, to stop early).
  void Read(const EntryAddress& address, const ByteSink& sink) const;

 private:
  std::optional<Source> SourceAt(const EntryAddress& address) const;
  std::uint64_t SizeOf(const Source& source) const;
  nlohmann::json SourceJson(const Source& source) const;
  nlohmann::json PakSummary(std::size_t pak) const;
  nlohmann::json NameRow(std::size_t name) const;

  FolderView view_;
  std::string displayName_;
  std::vector<std::uint64_t> looseSizes_;  // beside view_.looseFiles()
  // Orders of view_.names() for sorting by size and by serving source.
  std::vector<std::size_t> bySize_;
  std::vector<std::size_t> bySource_;
};

}  // namespace paktool
