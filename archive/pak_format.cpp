// Reading pak headers and index records, and the arithmetic of where data lies.
#include "archive/pak_format.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "archive/little_endian.h"
#include "archive/oc_archive.h"
#include "encryption/cipher_registry.h"

namespace {

bool ReadExactly(OCArchive& stream, void* buffer, std::uint32_t count) { return stream.Read(count, buffer) == count; }

// A plain u32; value stays 0 unless all four bytes arrived.
bool ReadNumber(OCArchive& stream, std::uint32_t& value) {
  std::uint8_t bytes[4] = {};
  if (!ReadExactly(stream, bytes, 4)) return false;
  value = LoadLittleEndian32(bytes);
  return true;
}

// A u32 stored XOR key, deciphered with cipher's Transform (length 4, phase
// 0), which for both real ciphers is a plain XOR with the key.
bool ReadEnciphered(OCArchive& stream, const IEncryption& cipher, std::uint32_t key, std::uint32_t& value) {
  std::uint8_t stored[4] = {};
  if (!ReadExactly(stream, stored, 4)) return false;
  std::uint8_t plain[4] = {};
  cipher.Transform(plain, stored, 4, key, 0);
  value = LoadLittleEndian32(plain);
  return true;
}

const IEncryption& CipherOf(std::uint32_t pakVersion) { return CipherRegistry::Entry(EncryptionVersionOf(pakVersion)); }

}  // namespace

PakHeader::PakHeader() { CipherRegistry::EnsureCreated(); }

PakHeader::~PakHeader() = default;

bool PakHeader::Read(OCArchive& stream) {
  if (!ReadNumber(stream, version)) return false;
  switch (version) {
    case 0:
      return ReadNumber(stream, entryCount);
    case 1:
      return ReadNumber(stream, entryCount) && ReadNumber(stream, indexSize) && ReadNumber(stream, packedIndexSize);
    case 2:
      return ReadNumber(stream, entryCount) && ReadNumber(stream, indexSize) && ReadNumber(stream, packedIndexSize) &&
             ReadNumber(stream, sizeKey) && ReadExactly(stream, keyText, sizeof keyText);
    case 3:
    case 4: {
      if (!ReadExactly(stream, keyText, sizeof keyText) || !ReadNumber(stream, sizeKey)) return false;
      const IEncryption& cipher = CipherOf(version);
      const std::uint32_t k1 = KeyTextKey();
      return ReadEnciphered(stream, cipher, k1, indexSize) && ReadEnciphered(stream, cipher, k1, entryCount) &&
             ReadEnciphered(stream, cipher, sizeKey, packedIndexSize);
    }
    default:
      return true;  // no layout: the caller passes the pak over by its version
  }
}

std::uint32_t PakHeader::KeyTextKey() const {
  // MakeKey wants a terminated text, which keyText need not hold.
  char text[sizeof keyText + 1] = {};
  const std::string_view key = KeyText();
  std::memcpy(text, key.data(), key.size());
  return CipherOf(version).MakeKey(text);
}

std::string_view PakHeader::KeyText() const {
  const std::uint8_t* end = std::find(std::begin(keyText), std::end(keyText), 0);
  return std::string_view(reinterpret_cast<const char*>(keyText), static_cast<std::size_t>(end - keyText));
}

PakIndexEntry::~PakIndexEntry() = default;

bool PakIndexEntry::Read(OCArchive& stream) {
  if (header.version > kHighestPakVersion) return false;
  // The archive refuses a name longer than what is left of the index before
  // it allocates anything for it.
  if (!stream.ReadLengthPrefixed(name)) return false;
  // Every version deciphers the five numbers with EncryptionV2's Transform,
  // K being 0 for versions 0 to 2; that cipher keeps the key lined up with
  // the run, so one call over all 20 bytes equals one per number.
  std::uint8_t stored[20] = {};
  if (!ReadExactly(stream, stored, sizeof stored)) return false;
  std::uint8_t plain[20] = {};
  CipherRegistry::Entry(2).Transform(plain, stored, sizeof stored, NameKey(), 0);
  dataOffset = LoadLittleEndian32(plain);
  size = LoadLittleEndian32(plain + 4);
  spare = LoadLittleEndian32(plain + 8);
  packed = LoadLittleEndian32(plain + 12);
  packedSize = LoadLittleEndian32(plain + 16);
  return true;
}

std::uint32_t PakIndexEntry::NameKey() const {
  return CipherOf(header.version).MakeKey(name.data != nullptr ? name.data : "");
}

bool PakIndexEntry::IsPacked() const { return header.version != 0 && packed != 0; }

std::uint32_t PakHeaderSize(std::uint32_t version) {
  switch (version) {
    case 0:
      return 8;
    case 1:
      return 16;
    case 2:
    case 3:
    case 4:
      return 276;
    default:
      return 4;
  }
}

std::uint64_t PakDataStart(const PakHeader& header, const PakIndexEntry& entry) {
  if (header.version == 0) return entry.dataOffset;
  return std::uint64_t{PakHeaderSize(header.version)} + header.packedIndexSize + entry.dataOffset;
}

void DecipherInflatedEntry(const PakIndexEntry& entry, std::uint8_t* data) {
  DecryptWhole(entry.header.version, data, static_cast<std::int32_t>(entry.size), entry.name.data);
}
