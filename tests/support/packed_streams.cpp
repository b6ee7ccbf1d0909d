// The table of sound and damaged zlib streams that every inflater is held to.
#include "tests/support/packed_streams.h"

#include <cctype>
#include <functional>
#include <ostream>
#include <random>
#include <stdexcept>

#include "tests/support/zlib_streams.h"

namespace oc_test {

namespace {

// A sound case: the given length and the stream's length are both the packed size, the room is
// exactly the plain size, and the stream must inflate to plain.
PackedStream Sound(const std::string& what, const Bytes& plain, int level) {
  const Bytes packed = Deflate(plain, level);
  const auto length = static_cast<std::uint32_t>(packed.size());
  return {what, packed, length, static_cast<std::uint32_t>(plain.size()), length, true, false, plain};
}

std::vector<PackedStream> MakeStreams() {
  std::vector<PackedStream> cases;
  // A fixed seed keeps the table the same on every run; each size draws one level from 0 to 9 and
  // a seed for each of its two inputs.
  std::mt19937 generator(20240611);
  for (std::size_t size : {0u, 1u, 17u, 4095u, 4096u, 4097u, 65536u, 300001u}) {
    const int level = static_cast<int>(generator() % 10);
    cases.push_back(Sound("noise " + std::to_string(size), NoiseBytes(size, generator()), level));
    cases.push_back(Sound("text " + std::to_string(size), Compressible(size, generator()), level));
  }
  // Every variant below is a copy of this one stream with one thing changed, so a failure points
  // at that one change.
  const PackedStream base = Sound("base", Compressible(50000, 5), 6);
  auto variant = [&](const std::string& what, const std::function<void(PackedStream&)>& change) {
    PackedStream c = base;
    c.what = what;
    change(c);
    cases.push_back(c);
  };
  // The extra bytes lie inside the given length yet after the stream, and the stream must still
  // inflate.
  variant("trailing bytes after the stream", [](PackedStream& c) {
    c.stored.insert(c.stored.end(), 5000, 0xAB);
    c.packedLength += 5000;
  });
  // packedLength is left alone, so these bytes lie outside it and must not be read.
  variant("trailing bytes outside packedLength", [](PackedStream& c) { c.stored.insert(c.stored.end(), 9, 0x78); });
  variant("packedLength past the end of the file", [](PackedStream& c) { c.packedLength += 50; });
  // One byte more room than the stream holds: the output does not fill capacity, and that is still
  // a success.
  variant("output shorter than size (stream holds size - 1)", [](PackedStream& c) { ++c.capacity; });
  variant("output longer than size (stream holds size + 1)", [](PackedStream& c) {
    // One byte less room than the stream needs: the reader must fail although nothing is cut.
    --c.capacity;
    c.inflates = false;
  });
  variant("packedLength cut by one byte", [](PackedStream& c) {
    --c.packedLength;
    c.inflates = false;
    c.cut = true;
  });
  variant("packedLength cut to half", [](PackedStream& c) {
    c.packedLength /= 2;
    c.inflates = false;
    c.cut = true;
  });
  variant("file ends inside the stream", [](PackedStream& c) {
    c.stored.resize(c.stored.size() - 3);
    c.inflates = false;
    c.cut = true;
  });
  variant("packedLength 0", [](PackedStream& c) {
    c.packedLength = 0;
    c.inflates = false;
    c.cut = true;
  });
  variant("corrupted Adler-32", [](PackedStream& c) {
    // The last byte belongs to the Adler-32 trailer, so flipping one of its bits must make the
    // check fail.
    c.stored[c.stored.size() - 1] ^= 0x01;
    c.inflates = false;
  });
  variant("bad header check", [](PackedStream& c) {
    // The two header bytes read as a 16-bit number must be a multiple of 31; flipping the low bit
    // of the second changes it by one and breaks that.
    c.stored[1] ^= 0x01;
    c.inflates = false;
  });
  variant("header of zero bytes", [](PackedStream& c) {
    c.stored[0] = 0x00;
    c.inflates = false;
  });
  variant("header asks for a preset dictionary", [](PackedStream& c) {
    c.stored[1] = 0xBB;  // FDICT set, check bits still valid for 0x78
    c.inflates = false;
  });
  variant("not deflate (method 7)", [](PackedStream& c) {
    c.stored[0] = 0x77;
    c.inflates = false;
  });
  variant("reserved block type", [](PackedStream& c) {
    // Byte 2 starts the deflate data; setting bits 1 and 2 makes the first block's type 3, which
    // is reserved.
    c.stored[2] |= 0x06;
    c.inflates = false;
  });
  variant("size 0 for a stream with data", [](PackedStream& c) {
    // No room at all for 50000 bytes of output.
    c.capacity = 0;
    c.inflates = false;
  });

  // Noise over several 4 KiB input chunks, the file cut halfway through.
  PackedStream halfway = Sound("file ends halfway through the stream", NoiseBytes(9000, 5), 6);
  // packedLength keeps the full stream length, so the file ends first, partway through the noise's
  // input.
  halfway.stored.resize(halfway.stored.size() / 2);
  halfway.inflates = false;
  halfway.cut = true;
  cases.push_back(halfway);

  // A short text with bytes after it inside its length and room to spare
  // behind it in the block.
  PackedStream spare =
      Sound("short text with trailing bytes and room to spare", ToBytes("short text, short text, short text"), 6);
  // The 100 bytes lie inside packedLength, and the room is 8 bytes larger than the output; both
  // must be tolerated.
  spare.stored.insert(spare.stored.end(), 100, 0xEE);
  spare.packedLength += 100;
  spare.capacity += 8;
  cases.push_back(spare);

  // An empty stream followed by a zero byte inside packedLength: it must inflate to nothing and
  // ignore that byte.
  PackedStream empty = Sound("empty stream then a byte", {}, 9);
  empty.stored.push_back(0);
  ++empty.packedLength;
  cases.push_back(empty);
  return cases;
}

}  // namespace

const std::vector<PackedStream>& PackedStreams() {
  // Built once, on the first call, and shared by every caller after that.
  static const std::vector<PackedStream> streams = MakeStreams();
  return streams;
}

const PackedStream& PackedStreamNamed(const std::string& what) {
  // A plain scan that returns the first case with that name.
  for (const PackedStream& stream : PackedStreams()) {
    if (stream.what == what) return stream;
  }
  throw std::out_of_range("no packed stream case '" + what + "'");
}

std::string TestNameOf(const std::string& what) {
  std::string name;
  // The cast avoids passing a negative char to std::isalnum; "packedLength 0" becomes
  // "packedLength_0".
  for (char c : what) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}
// Googletest calls this to print a parameter, so messages show the case's name and not its bytes.
void PrintTo(const PackedStream& stream, std::ostream* out) { *out << stream.what; }

}  // namespace oc_test
