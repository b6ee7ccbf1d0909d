// The compressors create packs with, and the fingerprint of a stored zlib
// stream that lets a rebuild find the compressor and level that made it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/pak_writer.h"

namespace paktool {

enum class Compressor { Zlib, Libdeflate };

struct Compression {
  Compressor compressor = Compressor::Zlib;
  int level = 6;  // 0 to 9

  bool operator==(const Compression&) const = default;
};

// "zlib level 6".
std::string Describe(const Compression& compression);
// "zlib" or "libdeflate".
const char* CompressorName(Compressor compressor);
std::optional<Compressor> CompressorNamed(const std::string& name);
// Whether this build can make streams with compressor (zlib: always).
bool Available(Compressor compressor);
// libdeflate where the build has it: at equal levels it packs faster and
// smaller than zlib. Level 6, zlib's own default.
Compression DefaultCompression();
// What this build packs and inflates with, for --version.
std::string CompressionLibraries();

// Safe to use from several threads at once.
PakDeflater DeflaterFor(const Compression& compression);

// What extract records of a packed stream: enough to recognise it again,
// cheap to take.
struct StreamPrint {
  std::uint32_t length = 0;
  std::uint32_t crc32 = 0;
  // The stream's last four bytes, zlib's Adler-32 of the data it packs: any
  // compressor gives the same for the same data, so a rebuild tells an edited
  // file from one packed differently.
  std::uint32_t trailer = 0;
  int levelClass = 0;  // the header's FLEVEL bits, 0 to 3

  bool operator==(const StreamPrint&) const = default;
};

StreamPrint PrintOf(const std::uint8_t* stream, std::size_t length);
StreamPrint PrintOf(const std::vector<std::uint8_t>& stream);

// The compressions that write levelClass into a stream's header, the likelier
// first: the default compressor's, then the other's.
std::vector<Compression> CandidatesFor(int levelClass);

enum class Remade {
  Identical,  // the stream came back byte for byte
  Changed,    // the data is not what was packed (an edited file): packed anew
  Unmatched,  // same data, but no compression at hand makes the same stream
};

// Makes streams again from their prints, for workers on several threads.
class Reproducer {
 public:
  // make packs with a compression and returns the print of what it made. The
  // candidates for the original's header are tried, the one that matched last
  // first, until one gives the original back; when none does, the last call
  // packs with DefaultCompression(), so the result never depends on the order
  // the workers ran in.
  Remade Remake(const StreamPrint& original, const std::function<StreamPrint(const Compression&)>& make);

 private:
  std::atomic<int> last_{-1};  // compressor * 16 + level
};

}  // namespace paktool
