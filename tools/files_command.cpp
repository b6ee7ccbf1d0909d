// pak files: the merged view of a game folder, every name the game can open
// with the source that serves it and what it shadows.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "text/text_string.h"
#include "tools/commands.h"
#include "tools/folder_view.h"
#include "tools/pak_names.h"
#include "tools/source_report.h"

namespace paktool {
namespace {

// Patterns in code page 932 with "\" as separator; false with a message for
// one that code page 932 cannot write.
bool AnsiPatterns(const std::vector<std::string>& utf8, const Console& console, std::vector<std::string>& patterns) {
  // Patterns are pushed in the same order as options.patterns, one for one, so RunFiles can report
  // an unmatched pattern by the same index. The loop stops at the first pattern code page 932
  // cannot write, and the caller then gives up on the whole command.
  for (const std::string& pattern : utf8) {
    bool ok = false;
    std::string ansi = platform::Utf8ToAnsi(pattern, &ok);
    if (!ok) {
      console.Error("the pattern '" + pattern + "' cannot be written in code page 932");
      return false;
    }
    TextString slashed;
    slashed.Assign(ansi.c_str());
    // Users may write "/" or "\"; every pattern leaves here with "\" only.
    slashed.ReplaceAll("/", "\\");
    // A null TextString buffer is stored as an empty pattern rather than being skipped, which
    // keeps the indexes aligned.
    patterns.emplace_back(slashed.data != nullptr ? slashed.data : "");
  }
  return true;
}

// A short name for a source inside this folder: the loose file's name, or
// the pak's file name, the record's index and the entry's name.
std::string ShortName(const FolderView& view, const Source& source) {
  // The request name is printed before this text, so a loose source needs no name of its own.
  if (source.loose()) return "loose file";
  return NameToUtf8(view.paks()[source.pak].fileName) + " #" + std::to_string(source.index) + " '" +
         NameToUtf8(view.NameOf(source)) + "'";
}

// Prints one line per selected name: the winning source or "nothing the game can open", plus a
// mark when a pak entry won only by prefix. Indented lines follow for the sources passed over and
// for those the winner shadows.
void PrintPlain(const FolderView& view, const std::vector<const Resolution*>& selected) {
  for (const Resolution* resolution : selected) {
    const std::string winner =
        resolution->winner ? ShortName(view, *resolution->winner) : std::string("nothing the game can open");
    Print("%s: %s%s\n", NameToUtf8(resolution->request).c_str(), winner.c_str(),
          resolution->prefixMatch ? " (prefix match)" : "");
    for (const Source& source : resolution->passedOver) {
      const std::string problem = view.ProblemOf(source);
      // An empty problem means the entry itself is sound. It was passed over only because an
      // earlier entry of the same pak made the game leave that pak.
      Print("  passes over %s: %s\n", ShortName(view, source).c_str(),
            problem.empty() ? "the game left this pak at an earlier entry" : problem.c_str());
    }
    for (const Source& source : resolution->shadowed) Print("  shadows %s\n", ShortName(view, source).c_str());
  }
}

// Every pak in the folder is listed, but only the selected names are.
void PrintJson(const FolderView& view, const std::vector<const Resolution*>& selected) {
  nlohmann::json paks = nlohmann::json::array();
  for (const FolderPak& pak : view.paks()) {
    nlohmann::json json = {{"path", platform::ToNativePath(pak.path.c_str())},
                           {"file", NameToUtf8(pak.fileName)},
                           {"records", pak.records.size()},
                           {"problems", pak.problems}};
    // The header is absent when the pak could not be opened, so the version is written as null.
    json["version"] = pak.header ? nlohmann::json(pak.header->version) : nlohmann::json(nullptr);
    paks.push_back(std::move(json));
  }
  nlohmann::json names = nlohmann::json::array();
  for (const Resolution* resolution : selected) names.push_back(ResolutionJson(view, *resolution));
  const nlohmann::json document = {
      {"directory", platform::ToNativePath(view.folder().c_str())}, {"paks", paks}, {"names", names}};
  // The replace handler stops bytes that are not valid UTF-8 in a name from throwing during the
  // dump.
  Print("%s\n", document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

}  // namespace

int RunFiles(const FilesOptions& options, const Console& console) {
  bool ok = false;
  // FolderView works on code page 932 paths, so a directory that cannot be converted ends the
  // command before anything is read.
  const std::string folder = platform::Utf8ToAnsi(options.directory, &ok);
  if (!ok) {
    console.Error("the directory " + options.directory + " cannot be written in code page 932");
    return kExitUnusable;
  }
  std::vector<std::string> patterns;
  if (!AnsiPatterns(options.patterns, console, patterns)) return kExitUnusable;
  std::optional<FolderView> view;
  try {
    // The constructor throws FolderError for a missing directory or for a plain file, so the view
    // is built inside the try.
    view.emplace(folder);
  } catch (const FolderError& error) {
    console.Error(error.what());
    return kExitUnusable;
  }
  // Problems at pak level are shown as notes; they do not change the exit code.
  for (const FolderPak& pak : view->paks()) {
    for (const std::string& problem : pak.problems) {
      console.Note("the game passes over " + platform::ToNativePath(pak.path.c_str()) + ": " + problem);
    }
  }

  std::vector<const Resolution*> selected;
  std::vector<bool> used(patterns.size(), false);
  for (const Resolution& resolution : view->names()) {
    bool wanted = patterns.empty();
    // There is no early exit, so every pattern that matches this name is marked as used, not only
    // the first.
    for (std::size_t i = 0; i < patterns.size(); ++i) {
      if (MatchPattern(patterns[i], resolution.request)) used[i] = wanted = true;
    }
    if (wanted) selected.push_back(&resolution);
  }
  if (options.json) {
    PrintJson(*view, selected);
  } else {
    PrintPlain(*view, selected);
  }
  // Unmatched patterns are reported after the listing has been printed, and they turn the exit
  // code into kExitSomeFailed.
  int result = kExitOk;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    if (!used[i]) {
      console.Error("no name matches '" + options.patterns[i] + "'");
      result = kExitSomeFailed;
    }
  }
  return result;
}

}  // namespace paktool
