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

namespace paktool {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  std::string error;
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

Outcome WriteEntry(const Job& job, const PakRecord& record, const fs::path& target, std::unique_ptr<PakFile>& reader) {
  std::error_code error;
  if (!job.options.overwrite && fs::exists(fs::symlink_status(target, error))) {
    return {"the file exists; not overwritten (use --overwrite)", std::nullopt};
  }
  const fs::path parent = target.parent_path();
  fs::create_directories(parent, error);
  if (error) return {"cannot create the directory " + PathToUtf8(parent) + ": " + error.message(), std::nullopt};
  // A directory that is a link must not carry the file out of the directory.
  if (!IsWithin(fs::canonical(parent, error), job.base) || error) {
    return {"its directory leads outside the extraction directory; not written", std::nullopt};
  }
  if (fs::is_symlink(fs::symlink_status(target, error))) fs::remove(target, error);
  try {
    if (!reader) reader = std::make_unique<PakFile>(job.options.pak);
  } catch (const PakError& failure) {
    return {failure.what(), std::nullopt};
  }
  Outcome outcome;
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (!out) return {"cannot create the file " + PathToUtf8(target), std::nullopt};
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
    if (!out) outcome.error = "cannot write the file " + PathToUtf8(target);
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

}  // namespace

int RunExtract(const ExtractOptions& options, const Console& console) {
  std::vector<std::string> patterns;
  if (!ConvertPatterns(options.patterns, patterns, console)) return kExitUnusable;
  try {
    PakFile pak(options.pak);
    const PakIndex index = pak.ReadIndex();
    const PakHeader& header = pak.header();
    bool failed = false;
    for (const std::string& problem : index.problems) {
      console.Error(options.pak + ": " + problem);
      failed = true;
    }

    const fs::path directory = Utf8Path(options.directory);
    std::error_code error;
    fs::create_directories(directory, error);
    const fs::path base = fs::canonical(directory, error);
    if (error) {
      console.Error("cannot use the directory " + options.directory + ": " + error.message());
      return kExitUnusable;
    }
    const bool writeManifest = patterns.empty() && !options.noManifest;
    const fs::path manifestPath = options.manifest ? Utf8Path(*options.manifest) : base / kDefaultManifestName;

    ExtractPlan planned = PlanExtract(header, index, patterns, base,
                                      writeManifest ? std::optional(fs::absolute(manifestPath)) : std::nullopt);
    for (const std::string& problem : planned.problems) console.Error(problem);
    failed = failed || !planned.problems.empty();
    Manifest& manifest = planned.manifest;
    const std::vector<PlannedEntry>& plan = planned.entries;

    const Job job{options, index, base, writeManifest};
    const unsigned workers = WorkerCount(plan.size(), options.jobs);
    std::vector<std::unique_ptr<PakFile>> readers(workers);
    std::vector<std::string> errors;
    std::vector<std::optional<StreamPrint>> prints(index.records.size());
    {
      Progress progress("extracting", plan.size(), !console.quiet());
      RunOrdered<Outcome>(
          plan.size(), workers,
          [&](std::size_t j, unsigned worker) {
            return WriteEntry(job, index.records[plan[j].record], plan[j].target, readers[worker]);
          },
          [&](std::size_t j, Outcome& outcome) {
            progress.Advance();
            prints[plan[j].record] = outcome.stream;
            if (!outcome.error.empty()) {
              errors.push_back("entry " + Quoted(index.records[plan[j].record].rawName) + ": " + outcome.error);
            }
          });
    }
    for (const std::string& message : errors) console.Error(message);
    failed = failed || !errors.empty();

    if (writeManifest) {
      for (std::size_t i = 0; i < index.records.size(); ++i) manifest.entries[i].stream = prints[i];
      if (header.version != 0) {
        manifest.indexStream =
            PrintOf(reinterpret_cast<const std::uint8_t*>(index.packedStream.data()), index.packedStream.size());
      }
      const std::u8string root =
          fs::proximate(base, fs::absolute(manifestPath).parent_path(), error).generic_u8string();
      manifest.root = std::string(root.begin(), root.end());
      std::ofstream out(manifestPath, std::ios::binary | std::ios::trunc);
      out << ManifestToText(manifest);
      out.close();
      if (!out) {
        console.Error("cannot write the manifest " + PathToUtf8(manifestPath));
        failed = true;
      } else if (!Reproducible(header, index, manifest)) {
        console.Note(
            "the manifest rebuilds these entries, but not this pak byte for byte "
            "(it was not laid out by this tool, or entries are missing)");
      }
    }
    console.Note("extracted " + std::to_string(plan.size() - errors.size()) + " of " +
                 std::to_string(index.records.size()) + " entries to " + PathToUtf8(base));
    return failed ? kExitSomeFailed : kExitOk;
  } catch (const PakError& error) {
    console.Error(options.pak + ": " + error.what());
    return kExitUnusable;
  }
}

}  // namespace paktool
