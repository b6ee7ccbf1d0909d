// Filler bytes and little-endian numbers for the tests.
#include "tests/support/bytes.h"

#include <random>
#include <stdexcept>

#include "archive/little_endian.h"

namespace oc_test {

namespace {

void CheckFourBytesAt(const Bytes& bytes, std::size_t offset) {
  // offset is compared first so that bytes.size() - offset cannot wrap; with 6 bytes, offset 2
  // leaves 4 and passes, offset 3 leaves 3 and throws.
  if (offset > bytes.size() || bytes.size() - offset < 4) {
    throw std::out_of_range("no 32-bit number at offset " + std::to_string(offset) + " of " +
                            std::to_string(bytes.size()) + " bytes");
  }
}

}  // namespace

Bytes NoiseBytes(std::size_t count, std::uint32_t seed) {
  // std::mt19937 is fixed by the standard, so a seed gives the same draws everywhere; each byte
  // keeps the low eight bits of one draw.
  std::mt19937 generator(seed);
  Bytes bytes(count);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(generator());
  return bytes;
}

std::string NoiseString(std::size_t count, std::uint32_t seed) { return ToText(NoiseBytes(count, seed)); }

Bytes Compressible(std::size_t count, std::uint32_t seed) {
  static const char* const kWords[] = {"alpha ", "beta ", "gamma\n", "delta, ", "epsilon "};
  std::mt19937 generator(seed);
  Bytes bytes;
  // Whole words are added until there are at least count bytes, then resize cuts off the end of
  // the last one; "alpha " then "beta " for count 8 gives "alpha be".
  while (bytes.size() < count) {
    const std::string word = kWords[generator() % 5];
    bytes.insert(bytes.end(), word.begin(), word.end());
  }
  bytes.resize(count);
  return bytes;
}

std::uint32_t GetU32(const Bytes& bytes, std::size_t offset) {
  CheckFourBytesAt(bytes, offset);
  return LoadLittleEndian32(bytes.data() + offset);
}

void PutU32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  CheckFourBytesAt(bytes, offset);
  StoreLittleEndian32(bytes.data() + offset, value);
}

void AppendU32(Bytes& bytes, std::uint32_t value) {
  // The buffer grows by four and the value goes into those last four bytes, so 1 appends 01 00 00
  // 00.
  bytes.resize(bytes.size() + 4);
  StoreLittleEndian32(bytes.data() + bytes.size() - 4, value);
}

}  // namespace oc_test
