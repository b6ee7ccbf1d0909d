// The merged view of a game folder: loose files and paks, resolved the way
// the game's Open resolves a name.
#include "tools/folder_view.h"

#include <algorithm>
#include <cstring>

#include "archive/pak_search.h"
#include "platform/platform.h"
#include "text/text_string.h"
#include "tools/console.h"
#include "tools/pak_names.h"

namespace paktool {
namespace {

// Owns one platform find handle and closes it on scope exit. Copying is deleted, so the handle is
// closed at most once.
class FindScope {
 public:
  FindScope(const std::string& pattern, platform::FindData& data)
      : handle_(platform::FindFirstFileA(pattern.c_str(), &data)) {}
  FindScope(const FindScope&) = delete;
  FindScope& operator=(const FindScope&) = delete;
  ~FindScope() {
    if (valid()) platform::FindClose(handle_);
  }
  // Both the invalid-handle value and null count as a failed search.
  bool valid() const { return handle_ != platform::INVALID_FIND_HANDLE && handle_ != nullptr; }
  platform::FindHandle handle() const { return handle_; }

 private:
  platform::FindHandle handle_;
};

// An empty directory yields the name alone, so top-level relative paths never start with "\".
std::string Join(const std::string& directory, const std::string& name) {
  return directory.empty() ? name : directory + "\\" + name;
}

// Text before the last "\", found character-wise, or "" when there is none.
std::string DirectoryOf(const std::string& path) {
  const char* slash = platform::FindLastChar(path.c_str(), '\\');
  return slash != nullptr ? std::string(path.c_str(), slash) : std::string();
}

std::string Slashed(const std::string& request) {
  TextString text;
  text.Assign(request.c_str());
  text.ReplaceAll("/", "\\");
  return text.data != nullptr ? std::string(text.data) : std::string();
}

// The first folded key of [first, last) that does not begin with prefix.
template <typename It>
It PrefixEnd(It first, It last, const std::string& prefix) {
  return std::partition_point(first, last,
                              [&](const auto& item) { return item.key.compare(0, prefix.size(), prefix) <= 0; });
}

bool ByKeyThenSource(const auto& a, const auto& b) {
  if (a.key != b.key) return a.key < b.key;
  return a.source < b.source;
}

}  // namespace

FolderView::FolderView(const std::string& ansiFolder) : folder_(ansiFolder) {
  const platform::DWORD attributes = platform::GetFileAttributesA(folder_.c_str());
  if (attributes == platform::INVALID_FILE_ATTRIBUTES) {
    throw FolderError(FileError("cannot open directory", platform::AnsiToUtf8(folder_)));
  }
  if ((attributes & platform::FILE_ATTRIBUTE_DIRECTORY) == 0) {
    throw FolderError(FileError("cannot open directory", platform::AnsiToUtf8(folder_), "it is a file"));
  }
  ListLoose("");
  ReadPaks();
  BuildNames();
}

void FolderView::ListLoose(const std::string& relative) {
  std::vector<std::string> directories;
  platform::FindData data;
  // Lists everything in folder_\relative.
  FindScope find(Join(Join(folder_, relative), "*"), data);
  // A directory that cannot be listed adds no files and raises no error.
  if (!find.valid()) return;
  do {
    const std::string name = data.fileName;
    // Without this check the walk would recurse into the directory itself and into its parent.
    if (name == "." || name == "..") continue;
    if ((data.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0) {
      directories.push_back(Join(relative, name));
    } else {
      const std::string path = Join(relative, name);
      loose_.push_back({path, NameToUtf8(path)});
    }
  } while (platform::FindNextFileA(find.handle(), &data));
  // Subdirectories are walked after this directory's own listing, so a directory's files come
  // before those of its subdirectories in loose_.
  for (const std::string& directory : directories) ListLoose(directory);
}

void FolderView::ReadPaks() {
  // paks_ keeps the search order, so a pak's position there is its precedence.
  for (const TextString& pakPath : PaksInSearchOrder(folder_.c_str())) {
    FolderPak& pak = paks_.emplace_back();
    pak.path = pakPath.data;
    const char* slash = platform::FindLastChar(pak.path.c_str(), '\\');
    pak.fileName = slash != nullptr ? slash + 1 : pak.path;
    try {
      PakFile file(AnsiPath{pak.path});
      pak.header = file.header();
      PakIndex index = file.ReadIndex();
      pak.problems = std::move(index.problems);
      pak.records = std::move(index.records);
      pak.entryProblems.reserve(pak.records.size());
      // entryProblems runs parallel to records, one slot per record; an empty string means the
      // extent check passed.
      for (const PakRecord& record : pak.records) pak.entryProblems.push_back(file.CheckExtent(record));
    } catch (const PakError& error) {
      pak.problems.emplace_back(error.what());
    }
  }
}

// An entry with a null name buffer reads as "".
const char* FolderView::NameOf(const Source& source) const {
  if (source.loose()) return loose_[source.index].name.c_str();
  const char* name = paks_[source.pak].records[source.index].entry.name.data;
  return name != nullptr ? name : "";
}

// Late problems take precedence over those stored at load time. A loose file has a problem only
// through late.
std::string FolderView::ProblemOf(const Source& source, const LateProblems& late) const {
  if (const auto found = late.find(source); found != late.end()) return found->second;
  return source.loose() ? std::string() : paks_[source.pak].entryProblems[source.index];
}

std::vector<Source> FolderView::LooseMatches(const std::string& normalised, bool wildcard) const {
  std::vector<Source> found;
  if (!wildcard) {
    // An exact request uses a binary search on the folded loose names and collects every file that
    // folds to the same key.
    const std::string key = PakNameFold(normalised.c_str());
    const auto first = std::lower_bound(looseByName_.begin(), looseByName_.end(), key,
                                        [](const Folded& item, const std::string& k) { return item.key < k; });
    for (auto it = first; it != looseByName_.end() && it->key == key; ++it) found.push_back(it->source);
    std::sort(found.begin(), found.end());
    return found;
  }
  // The platform lists the pattern's directory; "*" and "?" stay inside one
  // file name there.
  const std::string directory = PakNameFold(DirectoryOf(normalised).c_str());
  const char* slash = platform::FindLastChar(normalised.c_str(), '\\');
  const std::string pattern = slash != nullptr ? slash + 1 : normalised;
  for (std::size_t i = 0; i < loose_.size(); ++i) {
    const std::string& name = loose_[i].name;
    const char* nameSlash = platform::FindLastChar(name.c_str(), '\\');
    const std::string fileName = nameSlash != nullptr ? nameSlash + 1 : name;
    if (PakNameFold(DirectoryOf(name).c_str()) == directory && MatchPattern(pattern, fileName)) {
      found.push_back({Source::kLoose, i});
    }
  }
  return found;
}

Resolution FolderView::Resolve(const std::string& request, const LateProblems& late) const {
  Resolution answer;
  answer.request = request;
  const std::string normalised = Slashed(request);
  // Only "*" switches to wildcard lookup; a request holding only "?" is looked up as an exact
  // loose name.
  const char* star = platform::FindChar(normalised.c_str(), '*');
  const bool wildcard = star != nullptr;
  std::vector<Source> matches = LooseMatches(normalised, wildcard);

  // Pak entries are searched by the text before the first "*", or by the whole name when there is
  // none.
  const std::string before = wildcard ? std::string(normalised.c_str(), star) : normalised;
  const TextString key = PakSearchKey(before.c_str());
  const std::string folded = PakNameFold(key.data);
  const auto first = std::lower_bound(entryByName_.begin(), entryByName_.end(), folded,
                                      [](const Folded& item, const std::string& k) { return item.key < k; });
  // Every entry whose folded name begins with the folded key matches, even without a wildcard;
  // prefixMatch records this below.
  const auto last = PrefixEnd(first, entryByName_.end(), folded);
  const std::size_t looseCount = matches.size();
  for (auto it = first; it != last; ++it) matches.push_back(it->source);
  // Only the pak matches are sorted, so loose files stay ahead of every pak entry.
  std::sort(matches.begin() + static_cast<std::ptrdiff_t>(looseCount), matches.end());

  // A loose file always wins; in the paks, the first match of a pak wins
  // unless it has a problem, which makes the game leave that pak.
  std::size_t leftPak = Source::kLoose;
  // Example: matches pak0#3 (which has a problem), pak0#5 and pak1#2. pak0#3 is passed over and
  // sets leftPak to 0, pak0#5 is passed over as the same pak, pak1#2 wins, and every later match
  // is shadowed.
  for (const Source& source : matches) {
    if (answer.winner) {
      answer.shadowed.push_back(source);
    } else if (!source.loose() && (source.pak == leftPak || !ProblemOf(source, late).empty())) {
      leftPak = source.pak;
      answer.passedOver.push_back(source);
    } else {
      answer.winner = source;
    }
  }
  if (answer.winner && !answer.winner->loose()) {
    // Example: a key of length 5 for "a.txt" with a winner named "a.txt.bak" sets prefixMatch.
    answer.prefixMatch = std::strlen(NameOf(*answer.winner)) > static_cast<std::size_t>(key.length);
  }
  return answer;
}

void FolderView::BuildNames() {
  for (std::size_t i = 0; i < loose_.size(); ++i) {
    looseByName_.push_back({PakNameFold(loose_[i].name.c_str()), {Source::kLoose, i}});
  }
  // Both indexes are sorted with the same comparator, which std::merge below requires.
  std::sort(looseByName_.begin(), looseByName_.end(),
            [](const Folded& a, const Folded& b) { return ByKeyThenSource(a, b); });
  entryName_.resize(paks_.size());
  for (std::size_t p = 0; p < paks_.size(); ++p) {
    for (std::size_t r = 0; r < paks_[p].records.size(); ++r) {
      entryByName_.push_back({PakNameFold(NameOf({p, r})), {p, r}});
    }
    entryName_[p].resize(paks_[p].records.size());
  }
  std::sort(entryByName_.begin(), entryByName_.end(),
            [](const Folded& a, const Folded& b) { return ByKeyThenSource(a, b); });

  // Every name once: loose and entry names merged in folded order, the
  // spelling of the first source in search order kept.
  std::vector<Folded> all;
  all.reserve(looseByName_.size() + entryByName_.size());
  std::merge(looseByName_.begin(), looseByName_.end(), entryByName_.begin(), entryByName_.end(),
             std::back_inserter(all), [](const Folded& a, const Folded& b) { return ByKeyThenSource(a, b); });
  looseName_.resize(loose_.size());
  for (std::size_t i = 0; i < all.size();) {
    std::size_t end = i;
    // Every source with this folded key gets the index of the Resolution about to be appended, so
    // each spelling maps to one shared entry.
    while (end < all.size() && all[end].key == all[i].key) {
      std::size_t& slot = all[end].source.loose() ? looseName_[all[end].source.index]
                                                  : entryName_[all[end].source.pak][all[end].source.index];
      slot = names_.size();
      ++end;
    }
    // The name is resolved in the spelling of the first source in the merged order.
    names_.push_back(Resolve(NameOf(all[i].source)));
    i = end;
  }
}

// Valid only after BuildNames, which gives every loose file and every record a slot.
const Resolution& FolderView::ResolutionOf(const Source& source) const {
  return names_[source.loose() ? looseName_[source.index] : entryName_[source.pak][source.index]];
}

}  // namespace paktool
