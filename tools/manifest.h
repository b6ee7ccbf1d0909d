// The manifest that extract writes and create --manifest reads: everything
// that decides a pak's bytes, so that a pak made by this tool is rebuilt
// byte for byte.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/deflaters.h"

namespace paktool {

// File name of the manifest in the extraction directory, unless --manifest.
inline constexpr const char* kDefaultManifestName = ".pak-manifest.json";

class ManifestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ManifestEntry {
  std::string name;                 // code page 932 bytes, as stored in the index
  std::optional<std::string> path;  // UTF-8, "/"-separated, below the root; none when not extracted
  bool packed = false;
  std::uint32_t spare = 0;
  std::optional<StreamPrint> stream;       // of a packed entry's stream, as extracted
  std::optional<Compression> compression;  // what made it, when known (older manifests)
};

struct Manifest {
  std::uint32_t version = 0;
  std::string keyText;  // the header's key text bytes, trailing zeros dropped
  std::uint32_t sizeKey = 0;
  std::optional<StreamPrint> indexStream;       // versions 1-4
  std::optional<Compression> indexCompression;  // when known (older manifests)
  std::string root = ".";                       // the files' directory, relative to the manifest's
  std::vector<ManifestEntry> entries;
};

// Writes a manifest entry by entry (one compact line per entry), so that its
// writer keeps none of them in memory.
class ManifestWriter {
 public:
  // Writes the fields of head before its entries; head.entries are not used.
  ManifestWriter(std::ostream& out, const Manifest& head);
  void Add(const ManifestEntry& entry);
  // Closes the document.
  void Finish();

 private:
  std::ostream& out_;
  bool first_ = true;
};

// Throws ManifestError naming what is wrong.
Manifest ManifestFromStream(std::istream& in);

}  // namespace paktool
