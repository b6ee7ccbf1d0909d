// pak extract: entries as files below a directory, never outside it, plus the
// manifest that lets create rebuild the pak.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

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

// checkedParent: the directory this worker last made and found inside the
// extraction directory; entries of one folder come one after another, and
// looking at every component of the path again for each costs more than
// writing a small file.
Outcome WriteEntry(const Job& job, const PakRecord& record, const fs::path& target, std::unique_ptr<PakFile>& reader,
                   fs::path& checkedParent) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(target, error);
  if (!job.options.overwrite && fs::exists(status)) return Kept(job, record, reader);
  const fs::path parent = target.parent_path();
  if (parent != checkedParent) {
    checkedParent.clear();
    fs::create_directories(parent, error);
    if (error) return Failed(FileError("cannot create directory", PathToUtf8(parent), error.message()));
    // A directory that is a link must not carry the file out of the directory.
    if (!IsWithin(fs::canonical(parent, error), job.base) || error) {
      return Failed("its directory leads outside the extraction directory; not written");
    }
    checkedParent = parent;
  }
  if (fs::is_symlink(status)) fs::remove(target, error);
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
// kept: the first few names of the count entries kept.
void ReportKept(const std::vector<std::string>& kept, std::size_t count, const Console& console) {
  if (count == 0) return;
  std::string names;
  for (std::size_t i = 0; i < kept.size() && i < 3; ++i) names += (i == 0 ? "" : ", ") + Quoted(kept[i]);
  if (count > 3) names += " and " + std::to_string(count - 3) + " more";
  const bool one = count == 1;
  console.Error(std::to_string(count) + (one ? " file kept, as it exists: " : " files kept, as they exist: ") + names +
                "; use --overwrite to replace " + (one ? "it" : "them"));
}

// -O: the first entry named NAME, letter case aside as the game compares
// names, as bytes on stdout.
int ExtractToStdout(const ExtractOptions& options, const std::string& name, PakFile& pak, const Records& records,
                    const Console& console) {
  for (const CompactRecord& compact : records) {
    // The name up to its first NUL, as the game compares it.
    if (platform::CompareNoCase(compact.rawName.c_str(), name.c_str()) != 0) continue;
    const PakRecord record = pak.Expand(compact);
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
    Records records;
    std::string packedStream;
    const std::vector<std::string> indexProblems = pak.ForEachRecord(
        [&](const PakRecord& record) { records.push_back(CompactRecord::Of(record)); }, &packedStream);
    const PakHeader& header = pak.header();
    if (options.toStdout) return ExtractToStdout(options, patterns.front(), pak, records, console);
    bool failed = false;
    for (const std::string& problem : indexProblems) {
      console.Error(options.pak + ": " + problem);
      failed = true;
    }

    const std::optional<fs::path> usable = UsableDirectory(options.directory, console);
    if (!usable) return kExitUnusable;
    const fs::path& base = *usable;
    std::error_code error;
    const bool manifestWanted = patterns.empty() && !options.noManifest;
    bool writeManifest = manifestWanted;
    const fs::path manifestPath = options.manifest ? Utf8Path(*options.manifest) : base / kDefaultManifestName;
    if (writeManifest && !options.overwrite && fs::exists(manifestPath, error)) {
      console.Error("the manifest " + PathToUtf8(manifestPath) + " exists and was kept; use --overwrite to replace it");
      failed = true;
      writeManifest = false;
    }

    const ExtractPlan planned =
        PlanExtract(records, patterns, base, manifestWanted ? std::optional(fs::absolute(manifestPath)) : std::nullopt);
    for (const std::string& problem : planned.problems) console.Error(problem);
    failed = failed || !planned.problems.empty();
    const std::vector<std::uint32_t>& plan = planned.entries;

    for (std::size_t i = 0; i < patterns.size(); ++i) {
      if (!planned.matched[i]) {
        console.Error("no entry matches the pattern '" + options.patterns[i] + "'");
        failed = true;
      }
    }

    // The manifest is written as the entries are, beside its place, and put
    // there once whole.
    std::optional<TemporaryFile> manifestFile;
    std::ofstream manifestOut;
    std::optional<ManifestWriter> manifest;
    bool reproducible = indexProblems.empty() && records.size() == header.entryCount;
    if (writeManifest) {
      Manifest head;
      head.version = header.version;
      head.keyText = StoredKeyText(header);
      head.sizeKey = header.version >= 2 ? header.sizeKey : 0;
      if (header.version != 0) {
        head.indexStream = PrintOf(reinterpret_cast<const std::uint8_t*>(packedStream.data()), packedStream.size());
      }
      const std::u8string root =
          fs::proximate(base, fs::absolute(manifestPath).parent_path(), error).generic_u8string();
      head.root = std::string(root.begin(), root.end());
      manifestFile.emplace(TemporaryPathBeside(fs::absolute(manifestPath), "manifest"));
      manifestOut.open(manifestFile->path(), std::ios::binary | std::ios::trunc);
      manifest.emplace(manifestOut, head);
    }
    std::size_t written = 0;  // records whose manifest entry is written
    const auto writeManifestUpTo = [&](std::size_t end, const std::optional<StreamPrint>& print) {
      for (; written < end; ++written) {
        const CompactRecord& record = records[written];
        ManifestEntry entry{record.rawName, std::nullopt, record.isPacked, record.spare, std::nullopt, std::nullopt};
        if (planned.planned[written]) {
          entry.path = RelativePath(record.rawName);
          if (written + 1 == end) entry.stream = print;
        }
        if (!entry.path || (entry.packed && !entry.stream)) reproducible = false;
        if (planned.selected[written]) manifest->Add(entry);
      }
    };

    const Job job{options, base, manifestWanted};
    std::uint64_t bytes = 0;
    for (const std::uint32_t r : plan) bytes += records[r].size;
    // Entries this small cost what making their files costs, which the system
    // does one at a time in a directory: more workers only wait on each other
    // (500,000 entries of 20 bytes: 8.7-9.3 s alone, 10.1 s with two).
    constexpr std::uint64_t kSmallEntry = 1024;
    const bool small = bytes < kSmallEntry * plan.size();
    const unsigned workers = options.jobs == 0 && small ? 1 : WorkerCount(plan.size(), options.jobs);
    std::vector<std::unique_ptr<PakFile>> readers(workers);
    std::vector<fs::path> checkedParents(workers);
    std::vector<std::string> errors;
    std::size_t keptCount = 0;
    std::vector<std::string> kept;  // the first few entry names
    {
      Progress progress("extracting", plan.size(), bytes, !console.quiet());
      RunOrdered<Outcome>(
          plan.size(), workers, [&](std::size_t j) -> std::uint64_t { return records[plan[j]].size; },
          [&](std::size_t j, unsigned worker) {
            const CompactRecord& compact = records[plan[j]];
            const fs::path target = base / Utf8Path(*RelativePath(compact.rawName));
            std::unique_ptr<PakFile>& reader = readers[worker];
            try {
              if (!reader) reader = std::make_unique<PakFile>(job.options.pak);
            } catch (const PakError& failure) {
              return Failed(failure.For(job.options.pak));
            }
            return WriteEntry(job, reader->Expand(compact), target, reader, checkedParents[worker]);
          },
          [&](std::size_t j, Outcome& outcome) {
            const CompactRecord& record = records[plan[j]];
            progress.Advance(1, record.size);
            if (manifest) writeManifestUpTo(plan[j] + 1, outcome.stream);
            if (outcome.kept && keptCount++ < 3) kept.push_back(record.rawName);
            if (!outcome.error.empty()) errors.push_back("entry " + Quoted(record.rawName) + ": " + outcome.error);
          });
    }
    for (const std::string& message : errors) console.Error(message);
    ReportKept(kept, keptCount, console);
    failed = failed || !errors.empty() || keptCount != 0;

    if (manifest) {
      writeManifestUpTo(records.size(), std::nullopt);
      manifest->Finish();
      manifestOut.close();
      if (manifestOut) {
        fs::rename(manifestFile->path(), manifestPath, error);
        if (!error) manifestFile->Keep();
      }
      if (!manifestOut || error) {
        console.Error(FileError(manifestOut ? "cannot replace file" : "cannot write file", PathToUtf8(manifestPath)));
        failed = true;
      } else if (!reproducible || !Reproducible(header, records, planned)) {
        console.Note(
            "the manifest rebuilds these entries, but not this pak byte for byte "
            "(it was not laid out by this tool, or entries are missing)");
      }
    }
    console.Note("extracted " + std::to_string(plan.size() - errors.size() - keptCount) + " of " +
                 std::to_string(records.size()) + " entries to " + PathToUtf8(base));
    return failed ? kExitSomeFailed : kExitOk;
  } catch (const PakError& error) {
    console.Error(error.For(options.pak));
    return kExitUnusable;
  }
}

}  // namespace paktool
