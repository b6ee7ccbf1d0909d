// The subcommands of the pak tool; each returns the process exit code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/console.h"

namespace paktool {

struct ListOptions {
  std::string pak;  // "-": read from stdin
  std::vector<std::string> patterns;
  bool json = false;
  bool names = false;
  bool nullSeparated = false;  // -0: names only, each ended by a NUL
};
int RunList(const ListOptions& options, const Console& console);

struct ExtractOptions {
  std::string pak;
  std::string directory = ".";
  std::vector<std::string> patterns;
  bool overwrite = false;
  std::optional<std::string> manifest;  // default: directory/.pak-manifest.json
  bool noManifest = false;
  bool toStdout = false;  // -O: the entry named by the one PATTERN, on stdout
  unsigned jobs = 0;
};
int RunExtract(const ExtractOptions& options, const Console& console);

enum class Packing { Auto, Pack, Store };

struct CreateOptions {
  std::string output;
  std::optional<std::uint32_t> version;
  std::optional<std::string> keyText;
  std::optional<std::uint32_t> sizeKey;
  Packing packing = Packing::Auto;
  std::optional<int> level;
  std::optional<std::string> compressor;  // "zlib" or "libdeflate"; default: DefaultCompression()
  std::optional<std::string> directory;
  std::optional<std::string> manifest;
  std::optional<std::string> like;      // take version, key text and sizeKey from this pak
  std::optional<std::string> patchFor;  // the same, and OUT must come before it in the game's order
  std::vector<std::string> paths;
  unsigned jobs = 0;
};
int RunCreate(const CreateOptions& options, const Console& console);

struct VerifyOptions {
  std::vector<std::string> paks;  // "-": read from stdin
  bool json = false;
};
int RunVerify(const VerifyOptions& options, const Console& console);

struct ResolveOptions {
  std::string name;
  std::string directory = ".";
  bool json = false;  // locate only
};
int RunCat(const ResolveOptions& options, const Console& console);
int RunLocate(const ResolveOptions& options, const Console& console);

struct ServeOptions {
  std::string directory = ".";
  int port = 0;  // 0: a free one
  bool open = false;
};
int RunServe(const ServeOptions& options, const Console& console);

struct FilesOptions {
  std::string directory = ".";
  std::vector<std::string> patterns;
  bool json = false;
};
int RunFiles(const FilesOptions& options, const Console& console);

}  // namespace paktool
