// pak extract: entries as files below a directory, never outside it, plus the
// manifest that lets create rebuild the pak.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

#include "platform/platform.h"
#include "tools/commands.h"
#include "tools/extract_plan.h"
#include "tools/manifest.h"
#include "tools/pak_names.h"
#include "tools/pak_reader.h"
#include "tools/parallel.h"
#include "tools/progress.h"
#include "tools/temporary_file.h"

namespace paktool {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  std::string error;
  bool kept = false;  // the file exists and was left as it is
  std::optional<StreamPrint> stream;
};

struct Job {
  const ExtractOptions& options;
  const PakIndex& index;
  fs::path base;    // the directory, canonical
  bool wantPrints;  // of packed streams, for the manifest
};

bool IsWithin(const fs::path& path, const fs::path& base) {
  auto mismatch = std::mismatch(base.begin(), base.end(), path.begin(), path.end());
  return mismatch.first == base.end();
}

Outcome Failed(std::string error) { return {std::move(error), false, std::nullopt}; }

// A file that exists is kept; the manifest still records the pak's stream
// for it, so that a rebuild from the manifest knows what the pak held.
Outcome Kept(const Job& job, const PakRecord& record, std::unique_ptr<PakFile>& reader) {
  Outcome outcome{"", true, std::nullopt};
  if (!job.wantPrints || !record.entry.IsPacked()) return outcome;
  try {
    if (!reader) reader = std::make_unique<PakFile>(job.options.pak);
    const std::string stream = reader->StoredStream(record);
    outcome.stream = PrintOf(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size());
  } catch (const std::exception&) {
    // Without a print the manifest says the pak is not reproduced byte for byte.
  }
  return outcome;
}

Outcome WriteEntry(const Job& job, const PakRecord& record, const fs::path& target, std::unique_ptr<PakFile>& reader) {
  std::error_code error;
  if (!job.options.overwrite && fs::exists(fs::symlink_status(target, error))) return Kept(job, record, reader);
  const fs::path parent = target.parent_path();
  fs::create_directories(parent, error);
  if (error) return Failed(FileError("cannot create directory", PathToUtf8(parent), error.message()));
  // A directory that is a link must not carry the file out of the directory.
  if (!IsWithin(fs::canonical(parent, error), job.base) || error) {
    return Failed("its directory leads outside the extraction directory; not written");
  }
  if (fs::is_symlink(fs::symlink_status(target, error))) fs::remove(target, error);
  try {
    if (!reader) reader = std::make_unique<PakFile>(job.options.pak);
  } catch (const PakError& failure) {
    return Failed(failure.For(job.options.pak));
  }
  Outcome outcome;
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (!out) return Failed(FileError("cannot create file", PathToUtf8(target)));
  const bool print = job.wantPrints && record.entry.IsPacked();
  std::string stream;
  try {
    reader->ReadEntry(
        record,
        [&](const std::uint8_t* data, std::size_t size) {
          out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        },
        print ? &stream : nullptr);
    out.close();
    if (!out) outcome.error = FileError("cannot write file", PathToUtf8(target));
    if (print) outcome.stream = PrintOf(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size());
  } catch (const EntryError& failure) {
    outcome.error = failure.what();
  } catch (const std::exception& failure) {
    outcome.error = failure.what();
  }
  if (!outcome.error.empty()) {
    out.close();
    fs::remove(target, error);
  }
  return outcome;
}

bool ConvertPatterns(const std::vector<std::string>& patterns, std::vector<std::string>& converted,
                     const Console& console) {
  for (const std::string& pattern : patterns) {
    bool ok = false;
    std::string ansi = platform::Utf8ToAnsi(pattern, &ok);
    if (!ok) {
      console.Error("the pattern '" + pattern + "' cannot be written in code page 932");
      return false;
    }
    // "/" is never a trail byte, so a byte-wise replacement is exact.
    std::replace(ansi.begin(), ansi.end(), '/', '\\');
    converted.push_back(ansi);
  }
  return true;
}

// The directory to extract into, created if need be and canonical; nothing,
// with the one line that says why, when it cannot be used.
std::optional<fs::path> UsableDirectory(const std::string& utf8, const Console& console) {
  const fs::path directory = Utf8Path(utf8);
  std::error_code error;
  fs::create_directories(directory, error);
  if (!error && !fs::is_directory(directory, error) && !error) {
    error = std::make_error_code(std::errc::not_a_directory);
  }
  if (error) {
    console.Error(FileError("cannot create directory", utf8, error.message()));
    return std::nullopt;
  }
  const fs::path base = fs::canonical(directory, error);
  if (error) {
    console.Error(FileError("cannot use directory", utf8, error.message()));
    return std::nullopt;
  }
  // A folder that takes no files (read-only, a full or read-only volume) is
  // said once, here, instead of once per entry.
  TemporaryFile probe(TemporaryPathBeside(base / "extract", "probe"));
  std::ofstream test(probe.path(), std::ios::binary);
  if (!test) {
    console.Error(FileError("cannot write in directory", utf8));
    return std::nullopt;
  }
  return base;
}

// Says once which files were kept because they exist.
void ReportKept(const std::vector<std::string>& kept, const Console& console) {
  if (kept.empty()) return;
  std::string names;
  for (std::size_t i = 0; i < kept.size() && i < 3; ++i) names += (i == 0 ? "" : ", ") + Quoted(kept[i]);
  if (kept.size() > 3) names += " and " + std::to_string(kept.size() - 3) + " more";
  const bool one = kept.size() == 1;
  console.Error(std::to_string(kept.size()) + (one ? " file kept, as it exists: " : " files kept, as they exist: ") +
                names + "; use --overwrite to replace " + (one ? "it" : "them"));
}

// -O: the first entry named NAME, letter case aside as the game compares
// names, as bytes on stdout.
int ExtractToStdout(const ExtractOptions& options, const std::string& name, PakFile& pak, const PakIndex& index,
                    const Console& console) {
  for (const PakRecord& record : index.records) {
    const char* entryName = record.entry.name.data != nullptr ? record.entry.name.data : "";
    if (platform::CompareNoCase(entryName, name.c_str()) != 0) continue;
    platform::SetBinaryMode(stdout);
    bool written = true;
    try {
      pak.ReadEntry(record, [&](const std::uint8_t* data, std::size_t size) {
        if (written && std::fwrite(data, 1, size, stdout) != size) written = false;
      });
    } catch (const EntryError& failure) {
      console.Error("entry " + Quoted(record.rawName) + ": " + failure.what());
      return kExitSomeFailed;
    }
    if (!written || std::fflush(stdout) != 0) {
      console.Error("cannot write to stdout: " + platform::LastErrorText());
      return kExitUnusable;
    }
    return kExitOk;
  }
  console.Error("no entry named '" + options.patterns.front() + "' in " + options.pak);
  return kExitSomeFailed;
}

}  // namespace

int RunExtract(const ExtractOptions& options, const Console& console) {
  std::vector<std::string> patterns;
  if (!ConvertPatterns(options.patterns, patterns, console)) return kExitUnusable;
  if (options.directory == "-") {
    console.Error("-o - would make a folder named '-': give -O to write one entry to stdout");
    return kExitUnusable;
  }
  if (options.toStdout && patterns.size() != 1) {
    console.Error("-O writes one entry to stdout: name it (pak extract PAK NAME -O)");
    return kExitUnusable;
  }
  // A manifest records a whole pak, for a byte-identical rebuild; one of a
  // selection would rebuild a different pak under the same keys.
  if (options.manifest && !patterns.empty()) {
    console.Error("--manifest records the whole pak: give no PATTERN with it (or leave out --manifest)");
    return kExitUnusable;
  }
  try {
    PakFile pak(options.pak);
    const PakIndex index = pak.ReadIndex();
    const PakHeader& header = pak.header();
    if (options.toStdout) return ExtractToStdout(options, patterns.front(), pak, index, console);
    bool failed = false;
    for (const std::string& problem : index.problems) {
      console.Error(options.pak + ": " + problem);
      failed = true;
    }

    const std::optional<fs::path> usable = UsableDirectory(options.directory, console);
    if (!usable) return kExitUnusable;
    const fs::path& base = *usable;
    std::error_code error;
    const bool writeManifest = patterns.empty() && !options.noManifest;
    const fs::path manifestPath = options.manifest ? Utf8Path(*options.manifest) : base / kDefaultManifestName;

    ExtractPlan planned = PlanExtract(header, index, patterns, base,
                                      writeManifest ? std::optional(fs::absolute(manifestPath)) : std::nullopt);
    for (const std::string& problem : planned.problems) console.Error(problem);
    failed = failed || !planned.problems.empty();
    Manifest& manifest = planned.manifest;
    const std::vector<PlannedEntry>& plan = planned.entries;

    for (std::size_t i = 0; i < patterns.size(); ++i) {
      if (!planned.matched[i]) {
        console.Error("no entry matches the pattern '" + options.patterns[i] + "'");
        failed = true;
      }
    }

    const Job job{options, index, base, writeManifest};
    const unsigned workers = WorkerCount(plan.size(), options.jobs);
    std::vector<std::unique_ptr<PakFile>> readers(workers);
    std::vector<std::string> errors;
    std::vector<std::string> kept;  // entry names
    std::vector<std::optional<StreamPrint>> prints(index.records.size());
    {
      std::uint64_t bytes = 0;
      for (const PlannedEntry& entry : plan) bytes += index.records[entry.record].entry.size;
      Progress progress("extracting", plan.size(), bytes, !console.quiet());
      RunOrdered<Outcome>(
          plan.size(), workers,
          [&](std::size_t j, unsigned worker) {
            return WriteEntry(job, index.records[plan[j].record], plan[j].target, readers[worker]);
          },
          [&](std::size_t j, Outcome& outcome) {
            progress.Advance(1, index.records[plan[j].record].entry.size);
            prints[plan[j].record] = outcome.stream;
            if (outcome.kept) kept.push_back(index.records[plan[j].record].rawName);
            if (!outcome.error.empty()) {
              errors.push_back("entry " + Quoted(index.records[plan[j].record].rawName) + ": " + outcome.error);
            }
          });
    }
    for (const std::string& message : errors) console.Error(message);
    ReportKept(kept, console);
    failed = failed || !errors.empty() || !kept.empty();

    const bool manifestKept = writeManifest && !options.overwrite && fs::exists(manifestPath, error);
    if (manifestKept) {
      console.Error("the manifest " + PathToUtf8(manifestPath) + " exists and was kept; use --overwrite to replace it");
      failed = true;
    }
    if (writeManifest && !manifestKept) {
      for (std::size_t i = 0; i < index.records.size(); ++i) manifest.entries[i].stream = prints[i];
      if (header.version != 0) {
        manifest.indexStream =
            PrintOf(reinterpret_cast<const std::uint8_t*>(index.packedStream.data()), index.packedStream.size());
      }
      const std::u8string root =
          fs::proximate(base, fs::absolute(manifestPath).parent_path(), error).generic_u8string();
      manifest.root = std::string(root.begin(), root.end());
      std::ofstream out(manifestPath, std::ios::binary | std::ios::trunc);
      const bool opened = static_cast<bool>(out);
      if (opened) {
        out << ManifestToText(manifest);
        out.close();
      }
      if (!out) {
        console.Error(FileError(opened ? "cannot write file" : "cannot create file", PathToUtf8(manifestPath)));
        failed = true;
      } else if (!Reproducible(header, index, manifest)) {
        console.Note(
            "the manifest rebuilds these entries, but not this pak byte for byte "
            "(it was not laid out by this tool, or entries are missing)");
      }
    }
    console.Note("extracted " + std::to_string(plan.size() - errors.size() - kept.size()) + " of " +
                 std::to_string(index.records.size()) + " entries to " + PathToUtf8(base));
    return failed ? kExitSomeFailed : kExitOk;
  } catch (const PakError& error) {
    console.Error(error.For(options.pak));
    return kExitUnusable;
  }
}

}  // namespace paktool
