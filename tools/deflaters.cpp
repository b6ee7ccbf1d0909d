// zlib and libdeflate behind the pak writer's deflater, and stream prints.
#include "tools/deflaters.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>

#if PAK_WITH_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace paktool {
namespace {

#if PAK_WITH_LIBDEFLATE
// Deleter that lets unique_ptr release a libdeflate compressor, so each thread's compressors are
// freed when the thread ends.
struct CompressorFree {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// A compressor holds tables of some hundred KiB: one per level and thread,
// made once, instead of one per entry.
libdeflate_compressor& ThreadCompressor(int level) {
  // Ten slots, one per level 0 to 9, private to each thread, so no locking is needed; at() throws
  // for any other level, and DeflaterFor rejects those first.
  thread_local std::array<std::unique_ptr<libdeflate_compressor, CompressorFree>, 10> compressors;
  auto& slot = compressors.at(static_cast<std::size_t>(level));
  // Allocated on first use at this level; if allocation fails the slot stays empty and a later
  // call tries again.
  if (!slot) slot.reset(libdeflate_alloc_compressor(level));
  if (!slot) throw PakWriteError("not enough memory for libdeflate's compressor");
  return *slot;
}

void LibdeflateDeflate(int level, const std::vector<std::uint8_t>& plain, std::vector<std::uint8_t>& packed) {
  libdeflate_compressor& compressor = ThreadCompressor(level);
  static const std::uint8_t kNothing = 0;
  // An empty vector may give a null data(); a one-byte dummy gives the library a real pointer with
  // a length of 0.
  const std::uint8_t* in = plain.empty() ? &kNothing : plain.data();
  // Room for the worst case, so the compress call below can only return 0 on failure.
  packed.resize(libdeflate_zlib_compress_bound(&compressor, plain.size()));
  const std::size_t length = libdeflate_zlib_compress(&compressor, in, plain.size(), packed.data(), packed.size());
  if (length == 0) throw PakWriteError("libdeflate could not compress");
  // Shrinks the buffer to the bytes actually written.
  packed.resize(length);
}
#endif

// The standard CRC-32 from whichever library the build has, so prints from either build compare
// equal.
std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t length) {
#if PAK_WITH_LIBDEFLATE
  return libdeflate_crc32(0, bytes, length);
#else
  return static_cast<std::uint32_t>(crc32_z(0, bytes, length));
#endif
}

}  // namespace

std::string Describe(const Compression& compression) {
  return std::string(CompressorName(compression.compressor)) + " level " + std::to_string(compression.level);
}

const char* CompressorName(Compressor compressor) {
  return compressor == Compressor::Libdeflate ? "libdeflate" : "zlib";
}

std::optional<Compressor> CompressorNamed(const std::string& name) {
  if (name == "zlib") return Compressor::Zlib;
  if (name == "libdeflate") return Compressor::Libdeflate;
  return std::nullopt;
}

bool Available(Compressor compressor) {
#if PAK_WITH_LIBDEFLATE
  (void)compressor;
  return true;
#else
  return compressor == Compressor::Zlib;
#endif
}

Compression DefaultCompression() {
  return {Available(Compressor::Libdeflate) ? Compressor::Libdeflate : Compressor::Zlib, 6};
}

std::string CompressionLibraries() {
  std::string text = "deflate: ";
#if PAK_WITH_LIBDEFLATE
  // Adjacent string literals, so the version macros join at compile time.
  text += "libdeflate " LIBDEFLATE_VERSION_STRING " (default) and ";
#endif
  return text + "zlib " ZLIB_VERSION;
}

PakDeflater DeflaterFor(const Compression& compression) {
  // Checked before a deflater is made, so ThreadCompressor's table lookup never gets an
  // out-of-range level.
  if (compression.level < 0 || compression.level > 9) {
    throw PakWriteError("compression level " + std::to_string(compression.level) + " is not 0 to 9");
  }
  if (!Available(compression.compressor)) {
    throw PakWriteError(std::string("this build has no ") + CompressorName(compression.compressor));
  }
#if PAK_WITH_LIBDEFLATE
  if (compression.compressor == Compressor::Libdeflate) {
    // Captures only the level by value; the compressor comes from the calling thread's own table
    // on each call.
    return [level = compression.level](const std::vector<std::uint8_t>& plain, std::vector<std::uint8_t>& packed) {
      LibdeflateDeflate(level, plain, packed);
    };
  }
#endif
  return ZlibPakDeflater(compression.level);
}

StreamPrint PrintOf(const std::uint8_t* stream, std::size_t length) {
  StreamPrint print;
  // Lengths of 4 GiB or more wrap.
  print.length = static_cast<std::uint32_t>(length);
  print.crc32 = Crc32(stream, length);
  // FLEVEL is the top two bits of the header's second byte: 0x9C >> 6 gives 2.
  if (length >= 2) print.levelClass = stream[1] >> 6;
  // Two header bytes plus the four-byte trailer; the trailer is read big-endian.
  if (length >= 6) {
    const std::uint8_t* end = stream + length;
    print.trailer = std::uint32_t{end[-4]} << 24 | std::uint32_t{end[-3]} << 16 | std::uint32_t{end[-2]} << 8 | end[-1];
  }
  return print;
}

StreamPrint PrintOf(const std::vector<std::uint8_t>& stream) { return PrintOf(stream.data(), stream.size()); }

std::vector<Compression> CandidatesFor(int levelClass) {
  // Each compressor's levels by the FLEVEL they write, most used first.
  static const std::array<std::vector<int>, 4> kZlib = {{{1, 0}, {5, 4, 3, 2}, {6}, {9, 8, 7}}};
  // The compressors map some levels to different FLEVELs (level 7: class 2 here, class 3 for
  // zlib), so each has its own table.
  static const std::array<std::vector<int>, 4> kLibdeflate = {{{1, 0}, {5, 4, 3, 2}, {6, 7}, {9, 8}}};
  std::vector<Compression> candidates;
  const Compressor first = DefaultCompression().compressor;
  for (Compressor compressor : {first, first == Compressor::Zlib ? Compressor::Libdeflate : Compressor::Zlib}) {
    // An unavailable compressor or a class outside 0 to 3 adds nothing; an empty list leads Remake
    // to Unmatched.
    if (!Available(compressor) || levelClass < 0 || levelClass > 3) continue;
    const auto& levels = compressor == Compressor::Zlib ? kZlib : kLibdeflate;
    for (int level : levels.at(static_cast<std::size_t>(levelClass))) candidates.push_back({compressor, level});
  }
  return candidates;
}

Remade Reproducer::Remake(const StreamPrint& original, const std::function<StreamPrint(const Compression&)>& make) {
  std::vector<Compression> order = CandidatesFor(original.levelClass);
  const int last = last_.load(std::memory_order_relaxed);
  // Compressor in the high bits, level in the low four: libdeflate level 9 is stored as 25, giving
  // 25 >> 4 = 1 and 25 & 15 = 9.
  const Compression hint{static_cast<Compressor>(last >> 4), last & 15};
  const auto at = std::find(order.begin(), order.end(), hint);
  // Moves only the hint to the front and keeps the rest in order; with last_ still -1 nothing
  // moves.
  if (last >= 0 && at != order.end()) std::rotate(order.begin(), at, at + 1);

  const Compression fallback = DefaultCompression();
  Remade remade = Remade::Unmatched;
  std::optional<Compression> made;
  for (const Compression& candidate : order) {
    const StreamPrint print = make(candidate);
    made = candidate;
    if (print == original) {
      // Stored only on an exact match; relaxed order is enough, since a stale hint changes only
      // the try order.
      last_.store(static_cast<int>(candidate.compressor) << 4 | candidate.level, std::memory_order_relaxed);
      return Remade::Identical;
    }
    // Every compressor ends the stream with the same checksum of the data.
    if (print.trailer != original.trailer) {
      // A different trailer means the data itself differs, so no further candidate can match.
      remade = Remade::Changed;
      break;
    }
  }
  // Skipped when the last try already used the default, so the stream left behind never depends on
  // which worker matched first.
  if (made != fallback) make(fallback);
  return remade;
}

}  // namespace paktool
