// pak serve's view of a game folder: read once, then listed, filtered, sorted
// and paged for each request without changing.
#include "tools/serve_catalog.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <numeric>

#include "archive/pak_search.h"
#include "platform/platform.h"
#include "tools/pak_names.h"

namespace paktool {
namespace {

// "/" made "\" character by character, so a trail byte 0x5C stays put.
std::string WithBackslashes(const std::string& text) {
  // Walks whole characters: CharLength decides how many bytes form the character at i, and a
  // multi-byte character is copied as one substring, so none of its bytes is tested against '/'.
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = CharLength(text, i);
    // Only a one-byte character can become a backslash; for example "bgm/title.ogg" comes out as
    // "bgm\title.ogg", with every other character copied as it was.
    out.append(length == 1 && text[i] == '/' ? "\\" : text.substr(i, length));
    i += length;
  }
  return out;
}

bool HasWildcard(const std::string& text) {
  // Advancing by CharLength means a wildcard is seen only as a whole character. A byte inside a
  // double-byte character is never taken for "*" or "?", so such a name still gets wrapped as a
  // substring search.
  for (std::size_t i = 0; i < text.size(); i += CharLength(text, i)) {
    if (text[i] == '*' || text[i] == '?') return true;
  }
  return false;
}

// The folder part of a name: everything before its last "\" character.
std::string FolderOf(const std::string& name) {
  // A name with no backslash gives "", which callers read as the top level. For example
  // "data\bgm\a.ogg" gives "data\bgm", and that in turn gives "data".
  const char* slash = platform::FindLastChar(name.c_str(), '\\');
  return slash != nullptr ? std::string(name.c_str(), slash) : std::string();
}

// True when name lies in folder or below it, letter case aside.
bool InFolder(const std::string& name, const std::string& folder) {
  // An empty folder means every folder, so every name is in it.
  if (folder.empty()) return true;
  // Steps over the name's characters until their length reaches the folder's byte length. If a
  // double-byte character straddles that length, boundary overshoots and the test below fails, so
  // a folder never ends inside one of the name's characters.
  std::size_t boundary = 0;
  while (boundary < folder.size()) boundary += CharLength(name, boundary);
  // The "\" after the folder part keeps folder "data" from taking "database\x.bmp", and keeps it
  // from taking a name that is just "data". Only then are the first folder.size() bytes compared
  // with letter case ignored.
  return boundary == folder.size() && name.size() > boundary && name[boundary] == '\\' &&
         platform::CompareNoCaseBytes(name.c_str(), folder.c_str(), folder.size()) == 0;
}

nlohmann::json NameJson(const std::string& name) {
  bool escaped = false;
  nlohmann::json json = {{"name", NameToUtf8(name, &escaped)}};
  // When NameToUtf8 says it had to escape bytes, the raw name also goes out as hex, so the page
  // still has the exact bytes.
  if (escaped) json["nameHex"] = ToHex(name);
  return json;
}

// Offsets and limits from a query, held to what exists.
template <typename Rows>
nlohmann::json Page(const ListQuery& query, const Rows& matching,
                    const std::function<nlohmann::json(std::size_t)>& row) {
  // Clamping the offset to the match count keeps matching.size() - offset from wrapping below
  // zero. For example, offset 500 with 450 matches becomes 450: the page is empty and total still
  // says 450.
  const std::size_t offset = std::min(query.offset, matching.size());
  // The smallest of the asked limit, kMaxPage and what remains. With 450 matches, offset 400 and
  // limit 200, count is 50, so the rows are matches 400 to 449.
  const std::size_t count = std::min({query.limit, kMaxPage, matching.size() - offset});
  nlohmann::json rows = nlohmann::json::array();
  // matching holds indexes into the caller's own list, and row turns each one into its JSON.
  for (std::size_t i = offset; i < offset + count; ++i) rows.push_back(row(matching[i]));
  return {{"total", matching.size()}, {"offset", offset}, {"rows", std::move(rows)}};
}

class FileCloser {
 public:
  // Deleter for unique_ptr, so a FILE is closed on every way out, including when a sink throws in
  // Read. unique_ptr never calls it with null.
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

NameFilter::NameFilter(const std::string& utf8Text) {
  bool ok = false;
  // The filter text is brought to the names' code page and separator before the pattern is built,
  // so "/" typed on the page matches "\".
  std::string text = WithBackslashes(platform::Utf8ToAnsi(utf8Text, &ok));
  // Text with no wildcard is wrapped to match anywhere: "bgm" becomes "*bgm*", while "*.ogg" is
  // kept as typed. An empty filter becomes "**".
  pattern_ = HasWildcard(text) ? text : "*" + text + "*";
}

// "**" is what an empty filter turns into; this short-cut matches every name without calling
// MatchPattern.
bool NameFilter::Matches(const std::string& name) const { return pattern_ == "**" || MatchPattern(pattern_, name); }

ServeCatalog::ServeCatalog(const std::string& ansiFolder, std::string displayName)
    : view_(ansiFolder), displayName_(std::move(displayName)) {
  // Records one size per loose file, in looseFiles() order, so SizeOf can index looseSizes_ by the
  // source index.
  for (const LooseFile& file : view_.looseFiles()) {
    const std::unique_ptr<std::FILE, FileCloser> stream(platform::OpenFile(file.name.c_str(), "rb"));
    std::int64_t size = 0;
    // The size is found by seeking to the end. A file that cannot be opened or seeked, and a
    // negative ftell, give 0 rather than stopping the catalog from being built.
    if (stream && std::fseek(stream.get(), 0, SEEK_END) == 0)
      size = std::max<std::int64_t>(0, std::ftell(stream.get()));
    looseSizes_.push_back(static_cast<std::uint64_t>(size));
  }
  const std::vector<Resolution>& names = view_.names();
  bySize_.resize(names.size());
  // Both orders start as 0..n-1, the indexes of view_.names(), and are then sorted as permutations
  // of them.
  std::iota(bySize_.begin(), bySize_.end(), 0);
  bySource_ = bySize_;
  // A name with no winner counts as size 0, so it sorts among the smallest.
  auto size = [&](std::size_t i) { return names[i].winner ? SizeOf(*names[i].winner) : 0; };
  // Stable, so names of equal size keep their natural order. Files() reverses the whole list for
  // descending order, so those ties come out reversed as well.
  std::stable_sort(bySize_.begin(), bySize_.end(), [&](std::size_t a, std::size_t b) { return size(a) < size(b); });
  // Names nothing serves come last.
  std::stable_sort(bySource_.begin(), bySource_.end(), [&](std::size_t a, std::size_t b) {
    // When b has no winner, a goes first only if it has one. When b has one, a must have one that
    // is less by Source's ordering. Names without a winner therefore compare equal to each other
    // and keep their natural order at the end.
    if (!names[b].winner) return names[a].winner.has_value();
    return names[a].winner && *names[a].winner < *names[b].winner;
  });
}

std::optional<Source> ServeCatalog::SourceAt(const EntryAddress& address) const {
  // Source 0 addresses the loose files, and its index is checked against their count.
  if (address.source == 0) {
    if (address.index >= view_.looseFiles().size()) return std::nullopt;
    return Source{Source::kLoose, address.index};
  }
  // Source n is pak n-1. For example, {source 2, index 5} becomes pak 1, record 5, if that pak
  // holds more than five records. Any part out of range gives nullopt, so the callers that follow
  // index without checking.
  if (address.source > view_.paks().size()) return std::nullopt;
  if (address.index >= view_.paks()[address.source - 1].records.size()) return std::nullopt;
  return Source{address.source - 1, address.index};
}

std::uint64_t ServeCatalog::SizeOf(const Source& source) const {
  // Precondition: source must be valid. Loose sizes come from the constructor; pak sizes come from
  // each record's index entry.
  return source.loose() ? looseSizes_[source.index] : view_.paks()[source.pak].records[source.index].entry.size;
}

// Where a source is, as the page addresses and names it.
nlohmann::json ServeCatalog::SourceJson(const Source& source) const {
  nlohmann::json json = NameJson(view_.NameOf(source));
  // Inverse of SourceAt's numbering: loose files are 0 and pak p is p+1. The page can send
  // "source" and "index" straight back to address the entry.
  json["source"] = source.loose() ? 0 : source.pak + 1;
  json["index"] = source.index;
  json["sourceName"] = source.loose() ? "loose file" : NameToUtf8(view_.paks()[source.pak].fileName);
  json["size"] = SizeOf(source);
  const std::string problem = view_.ProblemOf(source);
  // "problem" is present only when there is one.
  if (!problem.empty()) json["problem"] = problem;
  return json;
}

nlohmann::json ServeCatalog::PakSummary(std::size_t index) const {
  const FolderPak& pak = view_.paks()[index];
  nlohmann::json json = NameJson(pak.fileName);
  // index counts paks from 0, while "source" counts them from 1.
  json["source"] = index + 1;
  json["kind"] = "pak";
  json["problems"] = pak.problems;
  json["readable"] = pak.header.has_value();
  // Counts the entries that have a non-empty problem text.
  json["brokenEntries"] = std::count_if(pak.entryProblems.begin(), pak.entryProblems.end(),
                                        [](const std::string& problem) { return !problem.empty(); });
  json["entries"] = pak.records.size();
  // A pak with no readable header reports only its name, problems and counts; every field below
  // comes from the header.
  if (!pak.header) return json;
  const PakHeader& header = *pak.header;
  json["version"] = header.version;
  json["entryCount"] = header.entryCount;
  // Only a non-zero version reports the index sizes.
  if (header.version != 0) {
    json["indexSize"] = header.indexSize;
    json["packedIndexSize"] = header.packedIndexSize;
  }
  // Key fields appear only for versions HasKeyFields accepts. The key text is given both converted
  // and as hex, since the converted form may not show its bytes.
  if (HasKeyFields(header.version)) {
    json["keyText"] = NameToUtf8(std::string(header.KeyText()));
    json["keyTextHex"] = ToHex(std::string(header.KeyText()));
    json["sizeKey"] = header.sizeKey;
  }
  return json;
}

nlohmann::json ServeCatalog::Summary() const {
  nlohmann::json sources = nlohmann::json::array();
  // The loose files always come first as source 0, followed by each pak with its 1-based number,
  // so the list lines up with EntryAddress.
  sources.push_back(
      {{"name", "loose files"}, {"kind", "loose"}, {"source", 0}, {"entries", view_.looseFiles().size()}});
  for (std::size_t i = 0; i < view_.paks().size(); ++i) sources.push_back(PakSummary(i));
  return {{"folder", displayName_}, {"names", view_.names().size()}, {"sources", std::move(sources)}};
}

nlohmann::json ServeCatalog::NameRow(std::size_t name) const {
  const Resolution& resolution = view_.names()[name];
  // A served name takes the winner's JSON: the winner's own name, source, index and size. A name
  // nothing serves has only its name.
  nlohmann::json row = resolution.winner ? SourceJson(*resolution.winner) : NameJson(resolution.request);
  // The name the game is asked for; a prefix match serves a longer one.
  row["request"] = NameToUtf8(resolution.request);
  // Rows for names without a winner still carry a "source" key, set to null, together with a fixed
  // problem text.
  if (!resolution.winner) {
    row["source"] = nullptr;
    row["problem"] = "no source can serve it";
  }
  if (resolution.prefixMatch) row["prefix"] = true;
  auto list = [&](const std::vector<Source>& sources) {
    nlohmann::json items = nlohmann::json::array();
    for (const Source& source : sources) items.push_back(SourceJson(source));
    return items;
  };
  // These lists appear only when non-empty, and each source in them is described the same way as
  // the winner.
  if (!resolution.shadowed.empty()) row["shadows"] = list(resolution.shadowed);
  if (!resolution.passedOver.empty()) row["passedOver"] = list(resolution.passedOver);
  return row;
}

nlohmann::json ServeCatalog::Files(const ListQuery& query) const {
  const std::vector<Resolution>& names = view_.names();
  bool ok = false;
  // The folder is converted the way a filter is, so "a/b" and "a\b" choose the same folder.
  const std::string folder = WithBackslashes(platform::Utf8ToAnsi(query.folder, &ok));
  const NameFilter filter(query.filter);
  std::vector<std::size_t> matching;
  auto keep = [&](std::size_t i) {
    const std::string& name = names[i].request;
    // Matches are collected in the order they are visited, so matching inherits whichever order
    // was chosen below.
    if (InFolder(name, folder) && filter.Matches(name)) matching.push_back(i);
  };
  if (query.sort == "size") {
    std::for_each(bySize_.begin(), bySize_.end(), keep);
  } else if (query.sort == "source") {
    std::for_each(bySource_.begin(), bySource_.end(), keep);
  } else {
    // Any other sort value, "name" and "" included, keeps the order of view_.names().
    for (std::size_t i = 0; i < names.size(); ++i) keep(i);
  }
  // Reversal happens after filtering, so a descending page is the ascending list read from its
  // end.
  if (query.descending) std::reverse(matching.begin(), matching.end());
  return Page(query, matching, [&](std::size_t i) { return NameRow(i); });
}

nlohmann::json ServeCatalog::Folders() const {
  struct Count {
    std::size_t direct = 0;
    std::size_t total = 0;
  };
  auto before = [](const std::string& a, const std::string& b) {
    return platform::CompareNoCase(a.c_str(), b.c_str()) < 0;
  };
  // Keys are compared with letter case ignored, so "BGM" and "bgm" are counted as one folder under
  // the spelling seen first.
  std::map<std::string, Count, decltype(before)> folders(before);
  for (const Resolution& resolution : view_.names()) {
    std::string folder = FolderOf(resolution.request);
    // Names at the top level are in no folder and are not counted.
    if (folder.empty()) continue;
    ++folders[folder].direct;
    // direct counts the name's own folder; total counts that folder and every folder above it. For
    // example "a\b\c.txt" gives a\b direct 1 and total 1, and a direct 0 and total 1.
    for (; !folder.empty(); folder = FolderOf(folder)) ++folders[folder].total;
  }
  nlohmann::json json = nlohmann::json::array();
  // The map yields folders in its case-insensitive order.
  for (const auto& [folder, count] : folders) {
    json.push_back({{"folder", NameToUtf8(folder)}, {"direct", count.direct}, {"total", count.total}});
  }
  return json;
}

std::optional<nlohmann::json> ServeCatalog::Pak(std::size_t source, const ListQuery& query) const {
  // source is 1-based as in EntryAddress. 0, the loose files, and numbers past the last pak give
  // nullopt.
  if (source == 0 || source > view_.paks().size()) return std::nullopt;
  const std::size_t pakIndex = source - 1;
  const FolderPak& pak = view_.paks()[pakIndex];
  const NameFilter filter(query.filter);
  std::vector<std::size_t> matching;
  // Filtering and sorting use NameOf for each record, not rawName. query.folder plays no part
  // here.
  auto name = [&](std::size_t i) { return view_.NameOf({pakIndex, i}); };
  for (std::size_t i = 0; i < pak.records.size(); ++i) {
    if (filter.Matches(name(i))) matching.push_back(i);
  }
  // Stable sorts keep index order among ties. "source", "" and any unknown value keep plain index
  // order.
  if (query.sort == "name") {
    std::stable_sort(matching.begin(), matching.end(),
                     [&](std::size_t a, std::size_t b) { return platform::CompareNoCase(name(a), name(b)) < 0; });
  } else if (query.sort == "size") {
    std::stable_sort(matching.begin(), matching.end(), [&](std::size_t a, std::size_t b) {
      return pak.records[a].entry.size < pak.records[b].entry.size;
    });
  }
  if (query.descending) std::reverse(matching.begin(), matching.end());
  nlohmann::json json = Page(query, matching, [&](std::size_t i) {
    const PakRecord& record = pak.records[i];
    nlohmann::json row = NameJson(record.rawName);
    row["index"] = i;
    row["size"] = record.entry.size;
    row["packed"] = record.entry.IsPacked();
    // packedSize appears only for packed entries.
    if (record.entry.IsPacked()) row["packedSize"] = record.entry.packedSize;
    row["dataStart"] = record.dataStart;
    // entryProblems is indexed like records.
    if (!pak.entryProblems[i].empty()) row["problem"] = pak.entryProblems[i];
    // Who the game gives this entry's name to, when not this entry.
    const Resolution& resolution = view_.ResolutionOf({pakIndex, i});
    // servedBy is added only when another source wins this entry's name: that source's JSON, or
    // null when nothing serves the name.
    if (resolution.winner != Source{pakIndex, i}) {
      row["servedBy"] = resolution.winner ? SourceJson(*resolution.winner) : nullptr;
    }
    return row;
  });
  // The page object also carries the pak's summary and the number it was asked for.
  json["pak"] = PakSummary(pakIndex);
  json["source"] = source;
  return json;
}

std::optional<EntryInfo> ServeCatalog::Entry(const EntryAddress& address) const {
  const std::optional<Source> source = SourceAt(address);
  // Every field comes from a source SourceAt has already checked.
  if (!source) return std::nullopt;
  return EntryInfo{view_.NameOf(*source), SizeOf(*source), view_.ProblemOf(*source)};
}

void ServeCatalog::Read(const EntryAddress& address, const ByteSink& sink) const {
  const std::optional<Source> source = SourceAt(address);
  if (!source) throw EntryError("there is no such entry");
  if (source->loose()) {
    // Loose files are read straight from disk, using the name NameOf gives.
    const std::unique_ptr<std::FILE, FileCloser> file(platform::OpenFile(view_.NameOf(*source), "rb"));
    if (!file) throw EntryError("the file cannot be opened");
    std::vector<std::uint8_t> buffer(64 * 1024);
    while (const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get())) sink(buffer.data(), got);
    // fread returning 0 means either end of file or an error; ferror tells the two apart.
    if (std::ferror(file.get()) != 0) throw EntryError("the file cannot be read");
    return;
  }
  const FolderPak& pak = view_.paks()[source->pak];
  try {
    // A PakFile is opened per call, so separate Read calls share no PakFile object.
    PakFile file(AnsiPath{pak.path});
    file.ReadEntry(pak.records[source->index], sink);
  } catch (const PakError& error) {
    // PakError is turned into EntryError, so callers catch a single type.
    throw EntryError(error.what());
  }
}

}  // namespace paktool
