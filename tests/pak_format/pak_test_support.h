// Reading a pak built in memory back through the archive, as the pak search does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/oc_archive.h"
#include "archive/pak_format.h"
#include "encryption/cipher_registry.h"
#include "tests/support/bytes.h"
#include "tests/support/zlib_streams.h"

namespace pak_test {

// Copies n bytes from offset; offset + n must not pass the end, since nothing checks it.
inline std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t n) {
  return {bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.begin() + static_cast<std::ptrdiff_t>(offset + n)};
}

// Null name data reads as empty text, so a record without a name compares equal to the empty name.
inline std::string NameOf(const PakIndexEntry& entry) { return entry.name.data != nullptr ? entry.name.data : ""; }

// records and data run in parallel: index i of each belongs to the same entry.
struct ReadPak {
  PakHeader header;
  std::vector<PakIndexEntry> records;
  std::vector<std::vector<std::uint8_t>> data;  // deciphered, as the archive's reader sees it
};

// Header, index and every entry's data, read with the readers under test.
inline ReadPak ReadBack(const std::vector<std::uint8_t>& pak) {
  ReadPak result;
  OCArchive file;
  file.OpenMemory(pak.data(), static_cast<std::uint32_t>(pak.size()));
  if (!result.header.Read(file)) throw std::runtime_error("header did not read");

  // The buffer is empty for version 0, whose header has no index size; that version reads its
  // unpacked index straight from the pak at offset 8.
  std::vector<std::uint8_t> index(result.header.indexSize);
  OCArchive indexStream;
  if (result.header.version == 0) {
    indexStream.OpenMemory(pak.data() + 8, static_cast<std::uint32_t>(pak.size() - 8));
  } else {
    // The file position is right after the header, where the packed index begins.
    file.ReadPacked(result.header.packedIndexSize, index.data(), result.header.indexSize);
    indexStream.OpenMemory(index.data(), result.header.indexSize);
  }
  for (std::uint32_t i = 0; i < result.header.entryCount; ++i) {
    PakIndexEntry record;
    // The record layout depends on the version, so Read needs the header first.
    record.header = result.header;
    if (result.header.version == 0) {
      // Version-0 records: name, absolute offset, a spare number, size.
      if (!indexStream.ReadLengthPrefixed(record.name)) throw std::runtime_error("v0 name");
      std::uint8_t numbers[12] = {};
      if (indexStream.Read(12, numbers) != 12) throw std::runtime_error("v0 record");
      const std::vector<std::uint8_t> n(numbers, numbers + 12);
      record.dataOffset = oc_test::GetU32(n, 0);
      record.spare = oc_test::GetU32(n, 4);
      record.size = oc_test::GetU32(n, 8);
    } else if (!record.Read(indexStream)) {
      throw std::runtime_error("record did not read");
    }
    // This is where the entry's data begins: the offset itself for version 0, otherwise after the
    // header and the packed index.
    const auto start = static_cast<std::size_t>(PakDataStart(result.header, record));
    std::vector<std::uint8_t> bytes;
    if (record.packed != 0) {
      bytes = oc_test::Inflate(Slice(pak, start, record.packedSize), record.size);
      // Packed data is inflated first and then deciphered as a whole, undoing the writer's order.
      DecryptWhole(result.header.version, bytes.data(), static_cast<std::int32_t>(bytes.size()), record.name.data);
    } else {
      bytes = Slice(pak, start, record.size);
      // Stored data is deciphered as one chunk starting at position 0.
      DecryptChunk(result.header.version, bytes.data(), 0, static_cast<std::int32_t>(bytes.size()), record.name.data);
    }
    result.records.push_back(record);
    result.data.push_back(bytes);
  }
  return result;
}

}  // namespace pak_test
