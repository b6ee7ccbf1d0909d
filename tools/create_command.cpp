// pak create: a pak from files (or from an extraction's manifest), written to
// a temporary file beside the output and renamed into place only when whole.
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "archive/pak_writer.h"
#include "platform/platform.h"
#include "tools/commands.h"
#include "tools/deflaters.h"
#include "tools/manifest.h"
#include "tools/pak_input.h"
#include "tools/pak_names.h"
#include "tools/pak_order.h"
#include "tools/pak_reader.h"
#include "tools/parallel.h"
#include "tools/progress.h"
#include "tools/temporary_file.h"

namespace paktool {
namespace {

namespace fs = std::filesystem;

// How a file is packed.
struct InputSettings {
  Packing packing = Packing::Auto;
  std::uint32_t spare = 0;
  Compression compression;
  std::optional<StreamPrint> original;  // the stream to make again (a rebuild)
};

struct Input {
  std::string name;  // code page 932, "\"-separated
  // The file's path below Plan::base as a plain string (a path object keeps
  // each of its components as a path of its own, some 200 bytes per file),
  // or nothing where the name spells it (see FileOf).
  fs::path::string_type file;
  // Settings of its own, which only a manifest gives (a rebuild); else the
  // plan's hold. Kept in every input they would add half to its size.
  std::unique_ptr<InputSettings> own;
};

// The name as a path: an ASCII name is the same bytes in code page 932 and
// UTF-8, with "\" for the separator.
fs::path::string_type SpelledPath(const std::string& name) {
  fs::path::string_type path(name.begin(), name.end());
  if constexpr (fs::path::preferred_separator != '\\') std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

bool IsAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Sets input.file to file, below the base, unless the name spells it.
void SetFile(Input& input, fs::path::string_type file) {
  if (IsAscii(input.name) && SpelledPath(input.name) == file) {
    input.file.clear();
  } else {
    input.file = std::move(file);
  }
}

fs::path FileOf(const fs::path& base, const Input& input) {
  return base / (input.file.empty() ? SpelledPath(input.name) : input.file);
}

// A deque: a pak may take hundreds of thousands of files, and a vector's
// growth would hold up to twice their records, then copy them all.
using Inputs = std::deque<Input>;

struct Plan {
  fs::path base;  // the inputs' files lie below it
  std::uint32_t version = 0;
  std::string keyText;  // the header's key text field, up to 256 bytes
  std::uint32_t sizeKey = 0;
  Compression indexCompression;
  std::optional<StreamPrint> indexOriginal;
  InputSettings settings;  // of every input without its own
  Inputs inputs;

  const InputSettings& SettingsOf(const Input& input) const { return input.own ? *input.own : settings; }
};

// What the index needs of an entry once its bytes are spooled, besides its
// name (kept in its Input): a PakIndexEntry would carry the header's 256-byte
// key text for each of them.
struct WrittenEntry {
  std::uint32_t dataOffset;
  std::uint32_t size;
  std::uint32_t spare;
  std::uint32_t packed;
  std::uint32_t packedSize;

  static WrittenEntry Of(const PakIndexEntry& record) {
    return {record.dataOffset, record.size, record.spare, record.packed, record.packedSize};
  }
  const PakIndexEntry& Fill(const std::string& name, PakIndexEntry& record) const {
    record.name.Assign(name.c_str());
    record.dataOffset = dataOffset;
    record.size = size;
    record.spare = spare;
    record.packed = packed;
    record.packedSize = packedSize;
    return record;
  }
};

struct Prepared {
  std::string error;
  PreparedPakEntry entry;
  Remade remade = Remade::Identical;
};

std::string Display(const fs::path& file) { return PathToUtf8(file); }

// relative without "." and empty components, each ".." taking back the one
// before it; nothing when it is rooted or would climb above where it starts.
// The game looks names up byte for byte, so ".\a" or "a\\b" would never be found.
std::optional<fs::path> InsideRelative(const fs::path& relative) {
  if (relative.has_root_name() || relative.has_root_directory()) return std::nullopt;
  fs::path normal;
  for (const fs::path& part : relative) {
    if (part.empty() || part == ".") continue;
    if (part != "..") {
      normal /= part;
    } else if (normal.empty()) {
      return std::nullopt;
    } else {
      normal = normal.parent_path();
    }
  }
  return normal;
}

// Why path is neither a file nor a directory to pack, as the system says it.
std::string Unusable(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error) return error.message();
  if (status.type() == fs::file_type::not_found)
    return std::make_error_code(std::errc::no_such_file_or_directory).message();
  return "neither a file nor a directory";
}

class InputCollector {
 public:
  InputCollector(const CreateOptions& options, const Console& console, const fs::path& base)
      : console_(console), base_(base) {
    std::error_code error;
    if (!IsStandardStream(options.output)) output_ = fs::weakly_canonical(Utf8Path(options.output), error);
  }

  // False when an input is missing or cannot be named in code page 932.
  // Symbolic links met inside a directory are skipped (said once each); a
  // path named on the command line is followed.
  bool Collect(const std::vector<std::string>& paths, Inputs& inputs) {
    bool ok = true;
    for (const std::string& path : paths) {
      const fs::path full = base_ / InsideRelative(Utf8Path(path)).value_or(fs::path());
      std::error_code error;
      if (fs::is_directory(full, error)) {
        for (fs::recursive_directory_iterator it(full, error), end; !error && it != end; it.increment(error)) {
          if (it->is_symlink(error)) {
            console_.Note("skipping the symbolic link " + Display(it->path()) +
                          " (links inside a directory are not followed; name it, or copy what it points to)");
          } else if (it->is_regular_file(error)) {
            ok = Add(it->path(), inputs, false) && ok;
          }
        }
      } else if (fs::is_regular_file(full, error)) {
        ok = Add(full, inputs, true) && ok;
      } else {
        console_.Error(FileError("cannot open file", path, Unusable(full)));
        ok = false;
      }
    }
    return ok;
  }

 private:
  // named: the path was named as it is, and may be a link to the output.
  bool Add(const fs::path& file, Inputs& inputs, bool named) {
    const std::optional<fs::path> relative = InsideRelative(file.lexically_relative(base_));
    const std::string filename = PathToUtf8(file.filename());
    std::error_code error;
    // The output itself, our own temporary files and an extraction's manifest
    // are never packed. Resolving a path costs a call per component, so only
    // a file that can be the output is resolved.
    const bool mayBeOutput = named || file.filename() == output_.filename();
    if (mayBeOutput && fs::weakly_canonical(file, error) == output_) return true;
    if (IsTemporaryName(filename)) return true;
    if (relative == fs::path(kDefaultManifestName)) return true;
    if (!relative || relative->empty()) {
      console_.Error(Display(file) + " lies outside " + Display(base_) + " (-C)");
      return false;
    }
    Input input;
    if (!EntryNameOf(*relative, input.name)) {
      console_.Error("the name of " + Display(file) + " cannot be written in code page 932");
      return false;
    }
    SetFile(input, relative->native());
    inputs.push_back(std::move(input));
    return true;
  }

  // The entry name of a file below base: its components in code page 932,
  // joined with "\". Says once per file or directory name what the pak makes
  // of a name it cannot keep as it is.
  bool EntryNameOf(const fs::path& relative, std::string& name) {
    name.clear();
    fs::path below;
    for (const fs::path& part : relative) {
      below /= part;
      const std::string utf8 = PathToUtf8(part);
      bool ok = false;
      const std::string ansi = platform::Utf8ToAnsi(utf8, &ok);
      if (!ok) return false;
      if (!name.empty()) name += '\\';
      name += ansi;
      // UTF-8 has no 0x5C inside a character, so this finds only real backslashes.
      if (utf8.find('\\') != std::string::npos && noted_.insert(below).second) {
        console_.Note(
            Display(base_ / below) + ": the '\\' in the name '" + utf8 +
            "' separates components in a pak, so the game and extract see it as folders: " + NameToUtf8(name));
      }
      const std::string back = platform::AnsiToUtf8(ansi);
      if (back != utf8 && noted_.insert(below).second) {
        console_.Note(Display(base_ / below) + ": code page 932 turns the name '" + utf8 + "' into '" + back +
                      "'; the game is asked for it, and extract writes it, spelled so");
      }
    }
    return true;
  }

  const Console& console_;
  fs::path base_;
  fs::path output_;
  std::set<fs::path> noted_;  // names already said to change
};

// Case-insensitive order puts every name before the names it begins, so the
// game's prefix match never hides one entry behind another.
bool SortAndCheckNames(Inputs& inputs, const fs::path& base, const Console& console) {
  // Names equal byte for byte come from the same file, so the order is total
  // and needs no stable sort, whose buffer would hold half the inputs again.
  std::sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) {
    const int order = platform::CompareNoCase(a.name.c_str(), b.name.c_str());
    return order != 0 ? order < 0 : a.name < b.name;
  });
  bool ok = true;
  for (std::size_t i = 1; i < inputs.size(); ++i) {
    if (platform::CompareNoCase(inputs[i - 1].name.c_str(), inputs[i].name.c_str()) == 0) {
      console.Error(Display(FileOf(base, inputs[i - 1])) + " and " + Display(FileOf(base, inputs[i])) +
                    " give the same entry name (the game ignores case)");
      ok = false;
    }
  }
  return ok;
}

int UsageError(const Console& console, const std::string& text) {
  console.Error(text);
  return kExitUnusable;
}

// Plan from the command line; returns an exit code, or -1 to go on.
// The version, key text and sizeKey from the pak --like or --patch-for names.
int KeysFromPak(const std::string& pak, const Console& console, Plan& plan) {
  try {
    const PakFile file(pak);
    plan.version = file.header().version;
    plan.keyText = StoredKeyText(file.header());
    plan.sizeKey = file.header().sizeKey;
  } catch (const PakError& error) {
    return UsageError(console, "cannot take the format from " + pak + ": " + error.what());
  }
  return -1;
}

int KeysFromOptions(const CreateOptions& options, const Console& console, Plan& plan) {
  if (!options.version) {
    return UsageError(console, "create needs --format N (0 to 4), --like PAK, --patch-for PAK or --manifest FILE");
  }
  plan.version = *options.version;
  if (plan.version > kHighestPakVersion) return UsageError(console, "--format must be 0 to 4");
  if (!HasKeyFields(plan.version) && (options.keyText || options.sizeKey)) {
    return UsageError(console, "pak versions 0 and 1 have no key text and no sizeKey");
  }
  if (options.keyText) {
    bool ok = false;
    plan.keyText = platform::Utf8ToAnsi(*options.keyText, &ok);
    if (!ok) return UsageError(console, "the key text cannot be written in code page 932");
    if (plan.keyText.size() > 256) return UsageError(console, "the key text is longer than 256 bytes");
  }
  plan.sizeKey = options.sizeKey.value_or(0);
  return -1;
}

int PlanFromOptions(const CreateOptions& options, const Console& console, Plan& plan) {
  const std::optional<std::string>& like = options.patchFor ? options.patchFor : options.like;
  if (like && (options.version || options.keyText || options.sizeKey)) {
    return UsageError(console, "--like and --patch-for take the format, key text and sizeKey from the pak");
  }
  const int keys = like ? KeysFromPak(*like, console, plan) : KeysFromOptions(options, console, plan);
  if (keys >= 0) return keys;
  if (plan.version == 0 && options.packing == Packing::Pack) {
    return UsageError(console, "pak version 0 cannot pack entries");
  }
  plan.indexCompression = DefaultCompression();
  if (options.compressor) {
    const std::optional<Compressor> compressor = CompressorNamed(*options.compressor);
    if (!compressor) return UsageError(console, "--compressor is zlib or libdeflate");
    if (!Available(*compressor)) return UsageError(console, "this build of pak has no " + *options.compressor);
    plan.indexCompression.compressor = *compressor;
  }
  if (options.level) plan.indexCompression.level = *options.level;
  // -C DIR alone packs all of DIR; with neither, a slip in a game folder
  // would pack the game itself.
  if (options.paths.empty() && !options.directory) {
    return UsageError(console, "nothing to pack: name files or directories, or -C DIR for all of DIR");
  }
  const std::vector<std::string> paths = options.paths.empty() ? std::vector<std::string>{"."} : options.paths;
  const fs::path base = Utf8Path(options.directory.value_or("."));
  plan.base = base;
  std::error_code error;
  if (!fs::is_directory(base, error)) return UsageError(console, "no such directory: " + PathToUtf8(base));
  for (const std::string& path : paths) {
    if (!InsideRelative(Utf8Path(path))) {
      return UsageError(console, path + ": give paths relative to the -C directory, without '..'");
    }
  }
  plan.settings.packing = options.packing;
  plan.settings.compression = plan.indexCompression;
  InputCollector collector(options, console, base);
  const bool collected = collector.Collect(paths, plan.inputs);
  if (!SortAndCheckNames(plan.inputs, base, console) || !collected) return kExitSomeFailed;
  if (plan.inputs.empty()) return UsageError(console, "nothing to pack: no files found");
  return -1;
}

int PlanFromManifest(const CreateOptions& options, const Console& console, Plan& plan) {
  if (options.version || options.keyText || options.sizeKey || options.level || options.compressor ||
      options.packing != Packing::Auto || options.like || options.patchFor || !options.paths.empty()) {
    return UsageError(console, "--manifest takes the format, keys, packing and files from the manifest");
  }
  const fs::path manifestPath = Utf8Path(*options.manifest);
  std::ifstream in(manifestPath, std::ios::binary);
  if (!in) return UsageError(console, FileError("cannot open file", *options.manifest));
  Manifest manifest;
  try {
    manifest = ManifestFromStream(in);
  } catch (const ManifestError& error) {
    return UsageError(console, *options.manifest + ": " + error.what());
  }
  const fs::path base = options.directory ? Utf8Path(*options.directory)
                                          : fs::absolute(manifestPath).parent_path() / Utf8Path(manifest.root);
  plan.base = base;
  plan.version = manifest.version;
  plan.keyText = manifest.keyText;
  plan.sizeKey = manifest.sizeKey;
  plan.indexCompression = manifest.indexCompression.value_or(DefaultCompression());
  plan.indexOriginal = manifest.indexStream;
  bool ok = true;
  std::size_t unknown = manifest.version != 0 && !manifest.indexCompression && !manifest.indexStream ? 1 : 0;
  for (const ManifestEntry& entry : manifest.entries) {
    const std::optional<fs::path> relative = entry.path ? InsideRelative(Utf8Path(*entry.path)) : std::nullopt;
    if (!relative || relative->empty()) {
      console.Error("entry '" + NameToUtf8(entry.name) + "' has no usable file in the manifest");
      ok = false;
      continue;
    }
    if (entry.packed && !entry.compression && !entry.stream) ++unknown;
    Input input{
        entry.name,
        {},
        std::make_unique<InputSettings>(InputSettings{entry.packed ? Packing::Pack : Packing::Store, entry.spare,
                                                      entry.compression.value_or(DefaultCompression()), entry.stream})};
    SetFile(input, relative->native());
    plan.inputs.push_back(std::move(input));
  }
  if (unknown != 0) {
    console.Note("the manifest does not say how " + std::to_string(unknown) + " streams were packed; " +
                 Describe(DefaultCompression()) + " is used there");
  }
  if (plan.inputs.empty() && ok) return UsageError(console, "the manifest lists no entries");
  return ok ? -1 : kExitSomeFailed;
}

// Byte buffers handed back once written, so later entries reuse their
// capacity (and pages already touched) instead of allocating afresh; each
// goes to a file of about its size, since files are handed out in batches,
// and a batch of small files each holding a buffer as large as the largest
// file would hold many of them at once.
class BufferPool {
 public:
  // An empty buffer, with room for size bytes when one that is not much
  // larger is free.
  std::vector<std::uint8_t> Take(std::size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto best = free_.end();
    for (auto it = free_.begin(); it != free_.end(); ++it) {
      const std::size_t room = it->capacity();
      if (room >= size && room <= 2 * size + kSlack && (best == free_.end() || room < best->capacity())) best = it;
    }
    if (best == free_.end()) return {};
    std::iter_swap(best, std::prev(free_.end()));
    std::vector<std::uint8_t> buffer = std::move(free_.back());
    free_.pop_back();
    return buffer;
  }
  void Give(std::vector<std::uint8_t> buffer) {
    buffer.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    if (free_.size() < kMostKept) free_.push_back(std::move(buffer));
  }

 private:
  static constexpr std::size_t kSlack = 4096;
  static constexpr std::size_t kMostKept = 8;
  std::mutex mutex_;
  std::vector<std::vector<std::uint8_t>> free_;
};

// A file that cannot be read; the message names it and gives the reason.
class FileFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

Prepared PrepareInput(const Plan& plan, const Input& input, BufferPool& pool, Reproducer& reproducer) {
  Prepared prepared;
  const InputSettings& settings = plan.SettingsOf(input);
  const fs::path file = FileOf(plan.base, input);
  try {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error) throw FileFailure(FileError("cannot open file", Display(file), error.message()));
    if (size > 0x7FFFFFFFu) throw std::runtime_error("larger than the 2 GiB an entry can hold");
    std::vector<std::uint8_t> data = pool.Take(size);
    data.resize(size);
    std::ifstream in(file, std::ios::binary);
    if (!in) throw FileFailure(FileError("cannot open file", Display(file)));
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(size));
    if (in.bad()) throw FileFailure(FileError("cannot read file", Display(file)));
    if (!in || in.gcount() != static_cast<std::streamsize>(size)) {
      throw FileFailure(FileError("cannot read file", Display(file), "it is shorter than it was a moment ago"));
    }
    // Version 0 cannot pack, so there an entry asked to be packed is refused
    // by the writer, while one that may be packed is stored.
    const bool tryPack = settings.packing == Packing::Pack || (settings.packing == Packing::Auto && plan.version != 0);
    if (tryPack) {
      std::vector<std::uint8_t> packed = pool.Take(size);
      PakIndexEntry record;
      const auto make = [&](const Compression& compression) {
        record =
            PreparePakEntry(plan.version, input.name, data, true, settings.spare, DeflaterFor(compression), packed);
        return PrintOf(packed);
      };
      if (settings.original) {
        prepared.remade = reproducer.Remake(*settings.original, make);
      } else {
        make(settings.compression);
      }
      if (settings.packing == Packing::Pack || packed.size() < data.size()) {
        prepared.entry.record = std::move(record);
        prepared.entry.bytes = std::move(packed);
        pool.Give(std::move(data));
        return prepared;
      }
      pool.Give(std::move(packed));
    }
    prepared.entry = PreparePakEntry(plan.version, input.name, std::move(data), false, settings.spare, 0);
  } catch (const FileFailure& error) {
    prepared.error = error.what();
  } catch (const std::exception& error) {
    prepared.error = Display(file) + ": " + error.what();
  }
  return prepared;
}

// An interrupt caught while writing: thrown from between two steps, so that
// every temporary file is closed and removed on the way out.
struct Interrupted {
  int signal;
};

void StopIfInterrupted() {
  if (const int signal = platform::InterruptSignal(); signal != 0) throw Interrupted{signal};
}

// A test seam: with PAK_TEST_HOLD=packing (after the first entry is spooled)
// or =copying (after the first piece of the pak is written), create waits
// there for an interrupt, so that a test can interrupt it at a known step.
void HoldForTestAt(const char* step) {
  const char* hold = std::getenv("PAK_TEST_HOLD");
  if (hold == nullptr || std::strcmp(hold, step) != 0) return;
  while (platform::InterruptSignal() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Writes in pieces, looking for an interrupt before each one: a piece of a
// regular file is written in moments, so an interrupt is acted on at once.
void WriteInPieces(std::ostream& out, const std::uint8_t* bytes, std::size_t size) {
  constexpr std::size_t kPiece = 1 << 20;
  for (std::size_t at = 0; at < size; at += kPiece) {
    StopIfInterrupted();
    out.write(reinterpret_cast<const char*>(bytes + at), static_cast<std::streamsize>(std::min(kPiece, size - at)));
  }
}

bool CopyInto(std::ostream& out, const fs::path& from) {
  std::ifstream in(from, std::ios::binary);
  std::vector<char> buffer(64 * 1024);
  while (in) {
    StopIfInterrupted();
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    out.write(buffer.data(), in.gcount());
    HoldForTestAt("copying");
  }
  return in.eof() && static_cast<bool>(out);
}

// What a rebuild could not give back as it was, said once.
void ReportRemakes(const Console& console, std::size_t changed, const std::vector<std::string>& unmatched) {
  const std::string fallback = Describe(DefaultCompression());
  if (changed != 0) {
    console.Note(std::to_string(changed) + " entries differ from the extraction (edited files): packed anew with " +
                 fallback);
  }
  if (unmatched.empty()) return;
  std::string names;
  for (std::size_t i = 0; i < unmatched.size() && i < 3; ++i) names += (i == 0 ? "'" : ", '") + unmatched[i] + "'";
  if (unmatched.size() > 3) names += " and " + std::to_string(unmatched.size() - 3) + " more";
  console.Note("the pak is not byte-identical to the extracted one: no compressor at hand packs " + names +
               " as it was; packed with " + fallback);
}

// A path's folder and file name in code page 932, as the game's search forms
// them; false when they have no code page 932 form.
bool GameFolderAndName(const std::string& utf8Path, std::string& folder, std::string& name) {
  const fs::path path = fs::absolute(Utf8Path(utf8Path));
  bool folderOk = false;
  bool nameOk = false;
  folder = platform::Utf8ToAnsi(PathToUtf8(path.parent_path()), &folderOk);
  name = platform::Utf8ToAnsi(PathToUtf8(path.filename()), &nameOk);
  return folderOk && nameOk;
}

// --patch-for: refuses an OUT that the game would try after the pak it
// patches, or never try at all. Returns an exit code, or -1 to go on.
int CheckPatchOrder(const CreateOptions& options, const Console& console) {
  std::string folder;
  std::string name;
  if (!GameFolderAndName(options.output, folder, name)) {
    return UsageError(console, "the name " + options.output + " cannot be written in code page 932");
  }
  bool baseOk = false;
  const std::string base = platform::Utf8ToAnsi(PathToUtf8(Utf8Path(*options.patchFor).filename()), &baseOk);
  if (!MatchPattern("*.pak", name)) {
    return UsageError(console,
                      options.output + ": the game reads only the *.pak files of its folder; name the patch so");
  }
  if (baseOk && platform::CompareNoCase(name.c_str(), base.c_str()) == 0) {
    return UsageError(console, "a patch is a pak of its own: " + options.output + " would replace " +
                                   *options.patchFor + " (use --like to rebuild it)");
  }
  if (!baseOk || TriedBefore(folder, name, base)) return -1;
  const std::optional<std::string> better = NameTriedBefore(folder, name, {base});
  return UsageError(console, NameToUtf8(name) + " would lose to " + NameToUtf8(base) +
                                 ": the game tries a folder's paks in name order, letter case aside, and reads each "
                                 "name from the first pak that holds it; name the patch so that it comes first" +
                                 (better ? ", e.g. " + NameToUtf8(*better) : ""));
}

// Says which of the written pak's entries the game would read from elsewhere:
// a loose file, or a pak it tries first.
// The inputs' names are taken: nothing needs them afterwards.
void WarnAboutShadows(const CreateOptions& options, const Console& console, Inputs& inputs) {
  std::string folder;
  std::string name;
  if (!GameFolderAndName(options.output, folder, name)) return;
  std::vector<std::string> entryNames;
  entryNames.reserve(inputs.size());
  for (Input& input : inputs) entryNames.push_back(std::move(input.name));
  const Standing standing = StandingOf(folder, name, entryNames);
  if (!standing.listed) {
    console.Warning(options.output + ": the game reads only the *.pak files of its folder, so never this one");
    return;
  }
  std::vector<std::string> before;
  for (const Shadow& shadow : standing.shadows) {
    if (!shadow.pak.empty()) before.push_back(shadow.pak);
  }
  const std::optional<std::string> better = NameTriedBefore(folder, name, before);
  const std::string counted = " of its " + std::to_string(entryNames.size()) + " entries";
  for (const Shadow& shadow : standing.shadows) {
    const std::string first = " (first: " + NameToUtf8(shadow.first) + ")";
    if (shadow.pak.empty()) {
      console.Warning(std::to_string(shadow.entries) + counted + " are loose files beside " + options.output +
                      " too, and the game opens a loose file first" + first);
    } else {
      console.Warning(NameToUtf8(shadow.pak) + " comes before " + NameToUtf8(name) + " in the game's order and holds " +
                      std::to_string(shadow.entries) + counted + first + ": the game reads them from " +
                      NameToUtf8(shadow.pak) + (better ? "; a name that comes first: " + NameToUtf8(*better) : ""));
    }
  }
}

// "-": the header and index, then the spooled data, go to stdout.
int WriteToStdout(const Console& console, const std::vector<std::uint8_t>& head, const fs::path& spool,
                  std::size_t entries, std::uint32_t version) {
  platform::SetBinaryMode(stdout);
#ifdef SIGPIPE
  // A reader that goes away makes the write fail instead of ending the
  // process, so the spooled data is still removed.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  std::fflush(stdout);
  WriteInPieces(std::cout, head.data(), head.size());
  const bool copied = CopyInto(std::cout, spool);
  std::cout.flush();
  if (!copied || !std::cout) return UsageError(console, "cannot write the pak to stdout");
  console.Note("wrote " + std::to_string(entries) + " entries to stdout, pak version " + std::to_string(version));
  return kExitOk;
}

int WritePak(const CreateOptions& options, const Console& console, Plan& plan) {
  const bool toStdout = IsStandardStream(options.output);
  std::error_code error;
  // A pak for stdout has no folder of its own: its data waits in the system's.
  const fs::path output = toStdout ? fs::temp_directory_path(error) / "stdout" : Utf8Path(options.output);
  TemporaryFile spool(TemporaryPathBeside(output, "data"));
  std::ofstream data(spool.path(), std::ios::binary | std::ios::trunc);
  if (!data) return UsageError(console, FileError("cannot create file", PathToUtf8(spool.path())));

  std::vector<WrittenEntry> records;  // in plan.inputs' order
  records.reserve(plan.inputs.size());
  std::vector<std::string> errors;
  std::vector<std::string> unmatched;  // names
  std::size_t changed = 0;
  std::uint64_t offset = 0;
  Reproducer reproducer;
  {
    std::uint64_t bytes = 0;
    // What each file weighs when the workers share them out.
    std::vector<std::uint32_t> sizes;
    sizes.reserve(plan.inputs.size());
    for (const Input& input : plan.inputs) {
      std::error_code sizeError;
      const std::uintmax_t size = fs::file_size(FileOf(plan.base, input), sizeError);
      if (!sizeError) bytes += size;
      sizes.push_back(static_cast<std::uint32_t>(std::min<std::uintmax_t>(sizeError ? 0 : size, UINT32_MAX)));
    }
    Progress progress("packing", plan.inputs.size(), bytes, !console.quiet());
    BufferPool pool;
    // An interrupt thrown here stops the workers too.
    RunOrdered<Prepared>(
        plan.inputs.size(), WorkerCount(plan.inputs.size(), options.jobs),
        [&](std::size_t i) -> std::uint64_t { return sizes[i]; },
        [&](std::size_t i, unsigned) { return PrepareInput(plan, plan.inputs[i], pool, reproducer); },
        [&](std::size_t i, Prepared& prepared) {
          progress.Advance(1, prepared.error.empty() ? prepared.entry.record.size : 0);
          if (!prepared.error.empty()) errors.push_back(prepared.error);
          if (prepared.remade == Remade::Changed) ++changed;
          if (prepared.remade == Remade::Unmatched) unmatched.push_back(NameToUtf8(plan.inputs[i].name));
          if (!errors.empty()) return;
          prepared.entry.record.dataOffset = static_cast<std::uint32_t>(offset);
          WriteInPieces(data, prepared.entry.bytes.data(), prepared.entry.bytes.size());
          offset += prepared.entry.bytes.size();
          if (offset > 0x7FFFFFFFu) errors.push_back("the data passes the 2 GiB the game can seek to");
          records.push_back(WrittenEntry::Of(prepared.entry.record));
          pool.Give(std::move(prepared.entry.bytes));
          HoldForTestAt("packing");
        });
  }
  data.close();
  for (const std::string& error : errors) console.Error(error);
  if (!errors.empty()) return kExitSomeFailed;
  if (!data) return UsageError(console, FileError("cannot write file", PathToUtf8(spool.path())));

  std::vector<std::uint8_t> head;
  try {
    const std::string keyTextUpToZero = plan.keyText.substr(0, plan.keyText.find('\0'));
    PakHeader header = MakePakHeader(plan.version, keyTextUpToZero, plan.sizeKey);
    std::copy(plan.keyText.begin(), plan.keyText.end(), header.keyText);
    const auto make = [&](const Compression& compression) {
      PakHeader filled = header;
      PakIndexEntry record;
      head = BuildPakHead(
          filled, records.size(),
          [&](std::size_t i) -> const PakIndexEntry& { return records[i].Fill(plan.inputs[i].name, record); },
          DeflaterFor(compression));
      const std::size_t start = std::min<std::size_t>(head.size(), PakHeaderSize(plan.version));
      return PrintOf(head.data() + start, head.size() - start);
    };
    // Any change of an entry changes the index, so only an unmatched index is news.
    if (plan.indexOriginal && plan.version != 0) {
      if (reproducer.Remake(*plan.indexOriginal, make) == Remade::Unmatched) unmatched.emplace_back("(the index)");
    } else {
      make(plan.indexCompression);
    }
  } catch (const PakWriteError& error) {
    console.Error(options.output + ": " + error.what());
    return kExitSomeFailed;
  }
  if (toStdout) {
    const int written = WriteToStdout(console, head, spool.path(), records.size(), plan.version);
    if (written == kExitOk) ReportRemakes(console, changed, unmatched);
    return written;
  }
  TemporaryFile whole(TemporaryPathBeside(output, "new"));
  std::ofstream out(whole.path(), std::ios::binary | std::ios::trunc);
  if (!out) return UsageError(console, FileError("cannot create file", PathToUtf8(whole.path())));
  WriteInPieces(out, head.data(), head.size());
  const bool copied = CopyInto(out, spool.path());
  out.close();
  if (!copied || !out) return UsageError(console, FileError("cannot write file", PathToUtf8(whole.path())));
  // The last moment at which nothing has changed yet.
  StopIfInterrupted();
  fs::rename(whole.path(), output, error);
  if (error) return UsageError(console, FileError("cannot replace file", options.output, error.message()));
  whole.Keep();
  WarnAboutShadows(options, console, plan.inputs);
  console.Note("wrote " + options.output + ": " + std::to_string(records.size()) + " entries, pak version " +
               std::to_string(plan.version));
  ReportRemakes(console, changed, unmatched);
  return kExitOk;
}

// OUT's folder must take a file, and OUT must not be a folder: said at once,
// before any input is read. Returns an exit code, or -1 to go on.
int CheckOutput(const CreateOptions& options, const Console& console) {
  const fs::path output = Utf8Path(options.output);
  std::error_code error;
  if (fs::is_directory(output, error)) {
    return UsageError(console, FileError("cannot create file", options.output, "it is a directory"));
  }
  TemporaryFile probe(TemporaryPathBeside(output, "probe"));
  std::ofstream test(probe.path(), std::ios::binary);
  if (!test) return UsageError(console, FileError("cannot create file", options.output));
  return -1;
}

// The one line that reports an interrupt, and its exit code.
int ReportInterrupt(const CreateOptions& options, const Console& console, int signal) {
  if (IsStandardStream(options.output)) {
    console.Error("interrupted: what stdout got is not a whole pak");
    return 128 + signal;
  }
  std::error_code error;
  const bool existed = fs::exists(Utf8Path(options.output), error);
  console.Error(std::string("interrupted: nothing was written") +
                (existed ? "; " + options.output + " is as it was" : ""));
  return 128 + signal;
}

}  // namespace

int RunCreate(const CreateOptions& options, const Console& console) {
  // From here on an interrupt removes what is half written instead of leaving it.
  platform::CatchInterrupts();
  try {
    if (IsStandardStream(options.output)) {
      if (options.patchFor) {
        return UsageError(console,
                          "--patch-for checks where the patch stands among the game's paks: give OUT as a "
                          "file beside them, not -");
      }
      if (platform::IsTerminal(stdout)) {
        return UsageError(console, "a pak is not for a terminal: redirect stdout to a file or a pipe");
      }
    }
    if (options.patchFor) {
      if (const int refused = CheckPatchOrder(options, console); refused >= 0) return refused;
    }
    if (const int unusable = CheckOutput(options, console); unusable >= 0) return unusable;
    Plan plan;
    const int planned =
        options.manifest ? PlanFromManifest(options, console, plan) : PlanFromOptions(options, console, plan);
    if (planned >= 0) return planned;
    StopIfInterrupted();
    return WritePak(options, console, plan);
  } catch (const Interrupted& interrupt) {
    return ReportInterrupt(options, console, interrupt.signal);
  }
}

}  // namespace paktool
