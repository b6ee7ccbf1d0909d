// One table of zlib streams, sound and damaged, for every reader of packed
// entries: the game's ReadPacked and the tool's inflater are each held
// against it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "tests/support/bytes.h"

namespace oc_test {

struct PackedStream {
  std::string what;
  Bytes stored;                // the stream and whatever follows it in the file
  std::uint32_t packedLength;  // the length the caller gives (may differ from the stream's)
  std::uint32_t capacity;      // room for the output
  std::uint32_t streamLength;  // bytes of the zlib stream itself at the front of stored
  bool inflates;               // the verdict a correct reader gives
  bool cut;                    // the input (packedLength or the file) ends before the stream does
  Bytes plain;                 // what the stream holds; when it inflates, exactly what comes out
};

// Sound streams of many sizes and levels, then one sound stream damaged each
// way that matters: cut (by length or by the file's end), a wrong checksum, a
// wrong header, a stream longer or shorter than the room for it, a length of
// zero, bytes after the stream inside and outside its length.
const std::vector<PackedStream>& PackedStreams();

// The case of that what; throws std::out_of_range when there is none.
const PackedStream& PackedStreamNamed(const std::string& what);

// what as a test name: every byte that is not a letter or digit becomes '_'.
std::string TestNameOf(const std::string& what);

// How a parameterised test names its case in messages.
void PrintTo(const PackedStream& stream, std::ostream* out);

}  // namespace oc_test
