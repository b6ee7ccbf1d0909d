// Byte buffers for the tests: conversions, deterministic filler that deflate
// barely shrinks or shrinks well, and 32-bit little-endian numbers at an
// offset, through the archive's own loads and stores.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace oc_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }
inline std::string ToText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// count pseudo-random bytes, the same for the same seed on every platform:
// deflate barely shrinks them.
Bytes NoiseBytes(std::size_t count, std::uint32_t seed);
// The same bytes as NoiseBytes, in a string.
std::string NoiseString(std::size_t count, std::uint32_t seed);

// Runs of repeated words: deflates well, with long matches.
Bytes Compressible(std::size_t count, std::uint32_t seed);

// The number stored at bytes[offset]; throws std::out_of_range when the four
// bytes are not all there.
std::uint32_t GetU32(const Bytes& bytes, std::size_t offset);
// Overwrites the four bytes at bytes[offset]; throws std::out_of_range when
// they are not all there.
void PutU32(Bytes& bytes, std::size_t offset, std::uint32_t value);
// Appends value as four bytes.
void AppendU32(Bytes& bytes, std::uint32_t value);

}  // namespace oc_test
