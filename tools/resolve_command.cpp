// pak cat and pak locate: resolve a name exactly as the game's Open does, in a
// directory taken as the current one.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "archive/oc_archive.h"
#include "archive/pak_format.h"
#include "archive/pak_search.h"
#include "errors/oc_exception.h"
#include "platform/platform.h"
#include "text/text_string.h"
#include "tools/commands.h"
#include "tools/folder_view.h"
#include "tools/pak_names.h"
#include "tools/pak_reader.h"
#include "tools/source_report.h"

namespace paktool {
namespace {

// Opens the request through OCArchive with the dialog suppressed; false with
// a message when it cannot.
// *searched tells whether the archive was asked at all.
bool OpenAsGame(OCArchive& archive, const ResolveOptions& options, const Console& console, std::string& request,
                bool* searched = nullptr) {
  std::error_code error;
  std::filesystem::current_path(Utf8Path(options.directory), error);
  if (error) {
    console.Error(FileError("cannot use directory", options.directory, error.message()));
    return false;
  }
  bool ok = false;
  request = platform::Utf8ToAnsi(options.name, &ok);
  if (!ok) {
    console.Error("the name '" + options.name + "' cannot be written in code page 932");
    return false;
  }
  OCArchive::quietReadFailures = true;
  if (searched != nullptr) *searched = true;
  try {
    if (archive.Open(request.c_str(), OCArchive::ModeRead) != 0) return true;
    console.Error(options.name + ": not found in " + options.directory + " or its paks");
  } catch (const OCErrorException& failure) {
    console.Error(options.name + ": " +
                  platform::AnsiToUtf8(failure.message.data != nullptr ? failure.message.data : ""));
  } catch (const platform::NativeDWORD& status) {
    console.Error(options.name + ": no memory for a pak index (status " + std::to_string(status) + ")");
  } catch (const std::exception& failure) {
    console.Error(options.name + ": " + failure.what());
  } catch (...) {
    console.Error(options.name + ": the archive failed");
  }
  return false;
}

// "/" made "\\", character-wise, as Open makes it.
std::string Slashed(const std::string& path) {
  TextString text;
  text.Assign(path.c_str());
  text.ReplaceAll("/", "\\");
  return text.data != nullptr ? std::string(text.data) : std::string();
}

// The game's own answer in the view's terms: the source it stands on. A
// source the view does not hold is given out of range, so it never agrees.
Source GameAnswer(const FolderView& view, const OCArchive& archive, const Resolution& predicted) {
  const std::string opened = archive.openedName.data != nullptr ? archive.openedName.data : "";
  if (archive.inPak == 0) {
    const std::string path = Slashed(opened);
    for (std::size_t i = 0; i < view.looseFiles().size(); ++i) {
      if (platform::CompareNoCase(view.looseFiles()[i].name.c_str(), path.c_str()) == 0) {
        return Source{Source::kLoose, i};
      }
    }
    return Source{Source::kLoose, view.looseFiles().size()};
  }
  const char* slash = platform::FindLastChar(archive.requestName.data, '\\');
  const std::string pakFile = slash != nullptr ? slash + 1 : archive.requestName.data;
  for (std::size_t p = 0; p < view.paks().size(); ++p) {
    if (platform::CompareNoCase(view.paks()[p].fileName.c_str(), pakFile.c_str()) != 0) continue;
    const std::vector<PakRecord>& records = view.paks()[p].records;
    std::optional<Source> first;
    for (std::size_t r = 0; r < records.size(); ++r) {
      const PakIndexEntry& entry = records[r].entry;
      if (entry.dataOffset != archive.entry->dataOffset || entry.size != archive.entry->size ||
          opened != (entry.name.data != nullptr ? entry.name.data : "")) {
        continue;
      }
      // Records alike in name and numbers cannot be told apart from outside.
      if (predicted.winner == Source{p, r}) return Source{p, r};
      if (!first) first = Source{p, r};
    }
    if (first) return *first;
  }
  return Source{view.paks().size(), 0};
}

// Why the entry's data cannot be read as the game reads it, or "".
std::string ReadProblem(const FolderView& view, const Source& source) {
  try {
    PakFile pak(AnsiPath{view.paks()[source.pak].path});
    pak.ReadEntry(view.paks()[source.pak].records[source.index], [](const std::uint8_t*, std::size_t) {});
  } catch (const std::exception& error) {
    return error.what();
  }
  return {};
}

// The view's answer, with entries the game could not read (packed data that
// does not inflate, found only by reading it) passed over as the game passes
// them over, until it agrees with the game's answer or cannot.
Resolution Explain(const FolderView& view, const std::string& request, const std::optional<Source>& game,
                   LateProblems& late) {
  Resolution resolution = view.Resolve(request, late);
  for (std::size_t tries = 0; tries <= view.paks().size() && resolution.winner != game; ++tries) {
    if (!resolution.winner || resolution.winner->loose()) break;
    std::string problem = ReadProblem(view, *resolution.winner);
    if (problem.empty()) break;
    late[*resolution.winner] = std::move(problem);
    resolution = view.Resolve(request, late);
  }
  return resolution;
}

std::string DescribeAnswer(const FolderView& view, const std::optional<Source>& source) {
  if (!source) return "nothing";
  if (source->loose() && source->index >= view.looseFiles().size()) return "a loose file the listing does not show";
  if (!source->loose() && source->pak >= view.paks().size()) return "an entry the listing does not show";
  return Describe(view, *source);
}

// Paks the game could not read, or not to the end, that it tried before the
// winner (every one when nothing was found).
std::vector<std::size_t> DamagedPaksBefore(const FolderView& view, const Resolution& resolution) {
  std::vector<std::size_t> damaged;
  if (resolution.winner && resolution.winner->loose()) return damaged;
  const std::size_t end = resolution.winner ? resolution.winner->pak : view.paks().size();
  for (std::size_t p = 0; p < end; ++p) {
    if (!view.paks()[p].problems.empty()) damaged.push_back(p);
  }
  return damaged;
}

void PrintLocate(const FolderView& view, const ResolveOptions& options, const Resolution& resolution,
                 const LateProblems& late) {
  if (resolution.winner) {
    Print("%s resolves to %s\n", options.name.c_str(), Describe(view, *resolution.winner).c_str());
  }
  if (resolution.prefixMatch) {
    Print("  prefix match: the entry's name only begins with %s\n", options.name.c_str());
  }
  for (const std::size_t p : DamagedPaksBefore(view, resolution)) {
    for (const std::string& problem : view.paks()[p].problems) {
      Print("  passed over pak %s: %s\n", platform::ToNativePath(view.paks()[p].path.c_str()).c_str(), problem.c_str());
    }
  }
  for (const Source& source : resolution.passedOver) {
    const std::string problem = view.ProblemOf(source, late);
    Print("  passed over %s: %s\n", Describe(view, source).c_str(),
          problem.empty() ? "the game left this pak at an earlier entry" : problem.c_str());
  }
  for (const Source& source : resolution.shadowed) Print("  shadows %s\n", Describe(view, source).c_str());
}

void PrintLocateJson(const FolderView& view, const Resolution& resolution, const LateProblems& late) {
  nlohmann::json document = ResolutionJson(view, resolution, late);
  document["found"] = resolution.winner.has_value();
  nlohmann::json damaged = nlohmann::json::array();
  for (const std::size_t p : DamagedPaksBefore(view, resolution)) {
    damaged.push_back({{"path", platform::ToNativePath(view.paks()[p].path.c_str())},
                       {"pakIndex", p},
                       {"problems", view.paks()[p].problems}});
  }
  document["damagedPaks"] = std::move(damaged);
  Print("%s\n", document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

}  // namespace

int RunCat(const ResolveOptions& options, const Console& console) {
  OCArchive archive;
  std::string request;
  bool searched = false;
  // Only a name the search did not find is "not found"; a folder or a name
  // that cannot be used is a usage error.
  if (!OpenAsGame(archive, options, console, request, &searched)) return searched ? kExitSomeFailed : kExitUnusable;
  platform::SetBinaryMode(stdout);
  std::vector<std::uint8_t> buffer(64 * 1024);
  // Reads of a stored entry are not clipped at its end, so the size is; the
  // first read covers the enciphered prefix whole, as the game's one read.
  for (std::uint32_t left = archive.Size(); left != 0;) {
    const std::uint32_t count = std::min<std::uint32_t>(left, static_cast<std::uint32_t>(buffer.size()));
    const std::uint32_t got = archive.Read(count, buffer.data());
    if (got != 0 && std::fwrite(buffer.data(), 1, got, stdout) != got) break;
    if (got != count) {
      console.Error(options.name + ": the data ends early");
      return kExitSomeFailed;
    }
    left -= got;
  }
  return std::fflush(stdout) == 0 ? kExitOk : kExitUnusable;
}

int RunLocate(const ResolveOptions& options, const Console& console) {
  OCArchive archive;
  std::string request;
  bool searched = false;
  const bool opened = OpenAsGame(archive, options, console, request, &searched);
  if (!searched) return kExitUnusable;
  char directory[512] = {};
  platform::GetCurrentDirectoryA(sizeof directory, directory);
  std::optional<FolderView> view;
  try {
    view.emplace(directory);
  } catch (const FolderError& error) {
    console.Error(error.what());
    return kExitUnusable;
  }
  std::optional<Source> game;
  if (opened) game = GameAnswer(*view, archive, view->Resolve(request));
  archive.Close();
  LateProblems late;
  const Resolution resolution = Explain(*view, request, game, late);
  // The game's Open has the last word; a view that differs is a fault.
  if (resolution.winner != game) {
    console.Error("the game opens " + DescribeAnswer(*view, game) + ", but the folder view finds " +
                  DescribeAnswer(*view, resolution.winner) + ": this is a fault of pak, please report it");
    return kExitSomeFailed;
  }
  if (options.json) {
    PrintLocateJson(*view, resolution, late);
  } else {
    PrintLocate(*view, options, resolution, late);
  }
  return opened ? kExitOk : kExitSomeFailed;
}

}  // namespace paktool
