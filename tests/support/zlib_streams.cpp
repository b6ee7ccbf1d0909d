// zlib streams for the tests, made with zlib's own deflate and inflate.
#include "tests/support/zlib_streams.h"

#include <zlib.h>

#include <stdexcept>

namespace oc_test {

// z{} leaves zalloc, zfree and opaque null, which tells zlib to use its own allocator.
Bytes Deflate(const Bytes& plain, int level, int windowBits) {
  z_stream z{};
  // Memory level 8 and the default strategy: what compress2 takes.
  if (deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 refused level " + std::to_string(level) + ", window bits " +
                             std::to_string(windowBits));
  }
  // deflateBound is the most one Z_FINISH call can write for this input, so the single deflate
  // call below has room to end the stream. A smaller buffer would stop it short of Z_STREAM_END
  // and make it throw.
  Bytes packed(deflateBound(&z, static_cast<uLong>(plain.size())));
  // zlib's next_in is not const, and deflate only reads through it.
  z.next_in = const_cast<Bytef*>(plain.data());
  z.avail_in = static_cast<uInt>(plain.size());
  z.next_out = packed.data();
  z.avail_out = static_cast<uInt>(packed.size());
  const int result = deflate(&z, Z_FINISH);
  // This cuts the bound down to what was written, before the stream is released.
  packed.resize(z.total_out);
  deflateEnd(&z);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate did not finish the stream");
  return packed;
}

Bytes Inflate(const Bytes& packed, std::size_t size) {
  Bytes out(size);
  // length goes in as the room in out and comes back as the count uncompress wrote.
  uLongf length = static_cast<uLongf>(size);
  if (uncompress(out.data(), &length, packed.data(), static_cast<uLong>(packed.size())) != Z_OK) out.clear();
  out.resize(length);
  return out;
}

}  // namespace oc_test
