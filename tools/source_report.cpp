// Text and JSON for the sources of a folder view.
#include "tools/source_report.h"

#include "platform/platform.h"
#include "tools/pak_names.h"

namespace paktool {
std::string NativePathOf(const FolderView& view, const Source& source) {
  // A loose source's path joins the folder and the loose file's name with a backslash, with
  // source.index picking from looseFiles; an entry's source names the pak that holds it, so every
  // entry of one pak gets the same path.
  const std::string path =
      source.loose() ? view.folder() + "\\" + view.looseFiles()[source.index].name : view.paks()[source.pak].path;
  return platform::ToNativePath(path.c_str());
}

std::string Describe(const FolderView& view, const Source& source) {
  if (source.loose()) return "loose file " + NativePathOf(view, source);
  // For an entry, source.pak selects the pak and source.index selects the record within it; the
  // loose case has already returned, so these indexes are read only for entries.
  const PakRecord& record = view.paks()[source.pak].records[source.index];
  // The size shown is the entry's size field whether it is packed or stored, and the name goes
  // through NameToUtf8 for display.
  return "pak " + NativePathOf(view, source) + ", entry '" + NameToUtf8(view.NameOf(source)) + "' (pak version " +
         std::to_string(record.entry.header.version) + ", " + (record.entry.IsPacked() ? "packed" : "stored") + ", " +
         std::to_string(record.entry.size) + " bytes)";
}

nlohmann::json SourceJson(const FolderView& view, const Source& source, const LateProblems& late) {
  const std::string name = view.NameOf(source);
  // The name appears twice: as readable UTF-8 and as the hex of its raw bytes, which keeps the
  // original bytes even when conversion changes them.
  nlohmann::json json = {{"kind", source.loose() ? "loose" : "entry"},
                         {"path", NativePathOf(view, source)},
                         {"name", NameToUtf8(name)},
                         {"nameHex", ToHex(name)}};
  // Only an entry gets the pak index, record index and record fields; a loose file's object has
  // just kind, path, name and nameHex, plus problem when it has one.
  if (!source.loose()) {
    const PakRecord& record = view.paks()[source.pak].records[source.index];
    json["pakIndex"] = source.pak;
    json["index"] = source.index;
    json["version"] = record.entry.header.version;
    json["packed"] = record.entry.IsPacked();
    json["size"] = record.entry.size;
  }
  // The problem key is left out entirely, not set to an empty string, when ProblemOf gives
  // nothing; late is passed through unchanged.
  if (const std::string problem = view.ProblemOf(source, late); !problem.empty()) json["problem"] = problem;
  return json;
}

nlohmann::json ResolutionJson(const FolderView& view, const Resolution& resolution, const LateProblems& late) {
  nlohmann::json json = {{"request", NameToUtf8(resolution.request)}, {"requestHex", ToHex(resolution.request)}};
  // A missing winner becomes JSON null, so the "winner" key is present in every resolution.
  json["winner"] = resolution.winner ? SourceJson(view, *resolution.winner, late) : nlohmann::json(nullptr);
  json["prefixMatch"] = resolution.prefixMatch;
  // The lists are always written, as empty arrays when there is nothing in them, and each source
  // is described by SourceJson with the same late problems.
  nlohmann::json passed = nlohmann::json::array();
  for (const Source& source : resolution.passedOver) passed.push_back(SourceJson(view, source, late));
  json["passedOver"] = std::move(passed);
  nlohmann::json shadowed = nlohmann::json::array();
  for (const Source& source : resolution.shadowed) shadowed.push_back(SourceJson(view, source, late));
  json["shadowed"] = std::move(shadowed);
  return json;
}

}  // namespace paktool
