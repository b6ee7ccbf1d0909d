// A game folder as the game resolves names in it: its loose files, its paks in
// the order the game tries them, and for every name the game can open the
// source that serves it and the sources a request for it would also hit.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/pak_format.h"
#include "tools/pak_reader.h"

namespace paktool {

// The folder cannot be looked at (missing, not a directory).
class FolderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where a request is served from: a loose file (looseFiles()[index]) or a
// record of a pak (paks()[pak].records[index], index order). Never a path.
struct Source {
  static constexpr std::size_t kLoose = static_cast<std::size_t>(-1);
  std::size_t pak = kLoose;
  std::size_t index = 0;

  bool loose() const { return pak == kLoose; }
  friend bool operator==(const Source&, const Source&) = default;
  // Search order: loose files first, then the paks in the game's order, each
  // in index order.
  friend std::strong_ordering operator<=>(const Source& a, const Source& b) {
    if (a.loose() != b.loose()) return a.loose() ? std::strong_ordering::less : std::strong_ordering::greater;
    if (a.pak != b.pak) return a.pak <=> b.pak;
    return a.index <=> b.index;
  }
};

struct LooseFile {
  std::string name;  // as the game requests it: code page 932, relative, "\" between components
  std::string utf8;  // NameToUtf8(name)
};

struct FolderPak {
  std::string path;                 // code page 932: the folder, "\" and the file name, as the game's search forms it
  std::string fileName;             // code page 932, no folder
  std::optional<PakHeader> header;  // absent when the pak cannot be read at all
  std::vector<PakRecord> records;   // index order, as far as the index could be read
  // Per record: why the game passes over the whole pak when this record is
  // the first one that matches a request (its data lies outside the file), or "".
  std::vector<std::string> entryProblems;
  // Why the pak cannot be read, or where its index ends early; the game never
  // reaches the records after that point.
  std::vector<std::string> problems;
};

// How the game answers one request.
struct Resolution {
  std::string request;           // code page 932, as asked
  std::optional<Source> winner;  // absent: the game finds nothing
  // The winner is an entry whose name only begins with the request
  // (cg\ev01.bmp served by cg\ev01.bmp.old).
  bool prefixMatch = false;
  // Sources that match, tried before the winner and passed over: an entry with
  // a problem, and the rest of its pak, which the game then leaves.
  std::vector<Source> passedOver;
  // Sources that match after the winner, in search order: what it shadows.
  std::vector<Source> shadowed;
};

// Problems found after loading (an entry that does not inflate), which the
// game treats as the extent problems it passes over.
using LateProblems = std::map<Source, std::string>;

class FolderView {
 public:
  // Lists the folder (code page 932 path, as the platform's calls take it)
  // once: its files recursively and its *.pak files, each read through
  // PakFile. Broken paks and entries become problems, never exceptions.
  // Throws FolderError when the folder cannot be listed.
  explicit FolderView(const std::string& ansiFolder);

  const std::string& folder() const { return folder_; }
  // In the order the platform lists them, directory by directory.
  const std::vector<LooseFile>& looseFiles() const { return loose_; }
  // In the order the game tries them.
  const std::vector<FolderPak>& paks() const { return paks_; }

  // Every name the game can open (each loose file's and each entry's name,
  // names equal but for letter case once, in the spelling found first in
  // search order), sorted as the game compares names, each with how the
  // game answers a request for it.
  const std::vector<Resolution>& names() const { return names_; }
  // The answer to a request for the source's own name: an entry is shadowed,
  // or served by another entry's prefix, when the winner is not itself.
  const Resolution& ResolutionOf(const Source& source) const;

  // The answer to any request, as the game's Open finds it: "/" taken for
  // "\", a loose file first (for a "*" wildcard, the first listed file of its
  // directory that matches), else the first record whose name begins with
  // the request (text before a "*"), passing over a pak at a record with a
  // problem. late adds problems found since loading.
  Resolution Resolve(const std::string& request, const LateProblems& late = {}) const;

  // The text of a source's problem (late ones included), or "".
  std::string ProblemOf(const Source& source, const LateProblems& late = {}) const;
  // The name a source is known by: the loose file's or the entry's.
  const char* NameOf(const Source& source) const;

 private:
  struct Folded {
    std::string key;  // PakNameFold of the name (or of the request key)
    Source source;
  };

  void ListLoose(const std::string& relative);
  void ReadPaks();
  void BuildNames();
  std::vector<Source> LooseMatches(const std::string& normalised, bool wildcard) const;

  std::string folder_;
  std::vector<LooseFile> loose_;
  std::vector<FolderPak> paks_;
  std::vector<Folded> looseByName_;  // sorted by key, for exact lookups
  std::vector<Folded> entryByName_;  // sorted by key then source, for prefix ranges
  std::vector<Resolution> names_;
  std::vector<std::size_t> looseName_;               // per loose file: its index in names_
  std::vector<std::vector<std::size_t>> entryName_;  // per pak, per record: its index in names_
};

}  // namespace paktool
