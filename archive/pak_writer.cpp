// Writing paks: enciphering and deflating entries, and laying out header and index.
#include "archive/pak_writer.h"

#include <zlib.h>

#include <cstring>
#include <limits>

#include "archive/little_endian.h"
#include "encryption/cipher_registry.h"

namespace {

// The archive seeks to entry data with a signed 32-bit offset.
constexpr std::uint64_t kLargestDataStart = std::numeric_limits<std::int32_t>::max();
// Each buffer that is deflated, enciphered with an int32_t length or stored in a 32-bit record
// field is kept at or under this, so the casts to std::int32_t and std::uint32_t below cannot
// wrap.
constexpr std::uint64_t kLargestBlock = std::numeric_limits<std::int32_t>::max();

// Appends value as four little-endian bytes, so 0x0102 becomes 02 01 00 00: the order in which
// readers load every number of a header or record.
void AppendNumber(std::vector<std::uint8_t>& out, std::uint32_t value) {
  std::uint8_t bytes[4];
  StoreLittleEndian32(bytes, value);
  out.insert(out.end(), bytes, bytes + sizeof bytes);
}

void AppendBytes(std::vector<std::uint8_t>& out, const void* bytes, std::size_t count) {
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  out.insert(out.end(), p, p + count);
}

// The record's name as its TextString length gives it. A record whose name was never assigned
// (null data) gives an empty view, so its record is written with nameLength 0.
std::string_view NameOf(const PakIndexEntry& record) {
  return record.name.data != nullptr ? std::string_view(record.name.data, static_cast<std::size_t>(record.name.length))
                                     : std::string_view();
}

// Each public entry point calls this before it lays anything out, so no bytes are produced for a
// version that has no layout.
void CheckVersion(std::uint32_t version) {
  if (version > kHighestPakVersion) {
    throw PakWriteError("pak version " + std::to_string(version) + " does not exist (0 to " +
                        std::to_string(kHighestPakVersion) + ")");
  }
}

// -1 is zlib's default level, 0 stores without compressing and 9 compresses most; anything else is
// refused here rather than by compress2.
void CheckLevel(int level) {
  if (level < -1 || level > 9) throw PakWriteError("compression level " + std::to_string(level) + " is not -1 to 9");
}

// The output is first sized to compressBound, zlib's worst case for this input, and then shrunk to
// the length compress2 reports having written.
void DeflateInto(const std::vector<std::uint8_t>& plain, int level, std::vector<std::uint8_t>& packed) {
  if (plain.size() > kLargestBlock) throw PakWriteError("block too large to compress");
  uLongf packedLength = compressBound(static_cast<uLong>(plain.size()));
  packed.resize(packedLength);
  if (compress2(packed.data(), &packedLength, plain.data(), static_cast<uLong>(plain.size()), level) != Z_OK) {
    throw PakWriteError("zlib could not compress");
  }
  packed.resize(packedLength);
}

// Checks an entry and fills its record but for the packed fields.
PakIndexEntry StartRecord(std::uint32_t version, const std::string& name, std::size_t size, bool packed,
                          std::uint32_t spare) {
  // The checks run before anything is filled. A NUL is refused because a reader's entry.name stops
  // at it. Version 0 cannot hold packed entries because its record has no packed fields.
  // dataOffset, packed and packedSize are left for the caller.
  CheckVersion(version);
  if (name.find('\0') != std::string::npos) throw PakWriteError("entry name holds a zero byte: " + name);
  if (size > kLargestBlock) throw PakWriteError("entry larger than 2 GiB: " + name);
  if (packed && version == 0) throw PakWriteError("pak version 0 cannot hold packed entries: " + name);
  PakIndexEntry record;
  record.header.version = version;
  record.name.Assign(name.c_str());
  record.size = static_cast<std::uint32_t>(size);
  record.spare = spare;
  return record;
}

// Readers inflate first and decipher the inflated bytes as a whole, so data is
// enciphered (in place) before it is deflated into packed.
void EncipherAndDeflate(PakIndexEntry& record, const std::string& name, std::vector<std::uint8_t>& data,
                        const PakDeflater& deflate, std::vector<std::uint8_t>& packed) {
  // DecryptWhole enciphers the data in place; the int32_t cast holds because StartRecord refused
  // any size above kLargestBlock.
  DecryptWhole(record.header.version, data.data(), static_cast<std::int32_t>(data.size()), name.c_str());
  deflate(data, packed);
  // Deflating data that does not compress can yield more bytes than went in, so the packed size is
  // checked again.
  if (packed.size() > kLargestBlock) throw PakWriteError("packed entry larger than 2 GiB: " + name);
  record.packed = 1;
  record.packedSize = static_cast<std::uint32_t>(packed.size());
}

// Readers decipher a stored entry as one read from offset 0.
void EncipherStored(std::uint32_t version, const std::string& name, std::vector<std::uint8_t>& data) {
  // The whole entry is enciphered as one chunk starting at offset 0, the same span a reader
  // deciphers.
  DecryptChunk(version, data.data(), 0, static_cast<std::int32_t>(data.size()), name.c_str());
}

// version 0: nameLength, name, absolute dataOffset, spare, size.
// versions 1-4: nameLength, name, then dataOffset, size, spare, packed and
// packedSize, each XOR MakeKey(name) by the pak's cipher.
void AppendRecord(std::vector<std::uint8_t>& index, std::uint32_t version, const PakIndexEntry& record,
                  std::uint32_t dataAreaStart) {
  // The name's bytes are written with no terminator, and its length comes first; the numbers
  // follow in a different order for version 0.
  const std::string_view name = NameOf(record);
  AppendNumber(index, static_cast<std::uint32_t>(name.size()));
  AppendBytes(index, name.data(), name.size());
  if (version == 0) {
    // Version 0 stores absolute offsets: with dataAreaStart 100 and a relative dataOffset of 30,
    // 130 is written.
    AppendNumber(index, dataAreaStart + record.dataOffset);
    AppendNumber(index, record.spare);
    AppendNumber(index, record.size);
    return;
  }
  // The key is derived from the name through the cipher of this pak version; std::string supplies
  // the terminator that a string_view lacks.
  const std::uint32_t key = CipherRegistry::Entry(EncryptionVersionOf(version)).MakeKey(std::string(name).c_str());
  // Here size comes before spare, whereas version 0 writes spare before size.
  for (std::uint32_t value : {record.dataOffset, record.size, record.spare, record.packed, record.packedSize}) {
    AppendNumber(index, value ^ key);
  }
}

}  // namespace

std::uint64_t PakFirstDataOffset(std::uint32_t version, const std::vector<PakIndexEntry>& records) {
  std::uint64_t nameBytes = 0;
  for (const PakIndexEntry& record : records) nameBytes += NameOf(record).size();
  return PakFirstDataOffset(version, records.size(), nameBytes);
}

// Only version 0 needs this sum, because its data area follows the plain index. The other versions
// return 0, since their offsets are relative to the data area.
std::uint64_t PakFirstDataOffset(std::uint32_t version, std::uint64_t recordCount, std::uint64_t nameBytes) {
  if (version != 0) return 0;
  return PakHeaderSize(0) + recordCount * PakVersion0RecordSize(0) + nameBytes;
}

// The level is checked once, when the deflater is made, so a bad level throws before any entry is
// touched.
PakDeflater ZlibPakDeflater(int level) {
  CheckLevel(level);
  return [level](const std::vector<std::uint8_t>& plain, std::vector<std::uint8_t>& packed) {
    DeflateInto(plain, level, packed);
  };
}

// Key text of up to sizeof header.keyText bytes is copied in, and a zero byte in it is refused.
// The entry count and index sizes are filled later by BuildPakHead.
PakHeader MakePakHeader(std::uint32_t version, std::string_view keyText, std::uint32_t sizeKey) {
  CheckVersion(version);
  PakHeader header;
  if (keyText.size() > sizeof header.keyText) throw PakWriteError("key text longer than 256 bytes");
  if (keyText.find('\0') != std::string_view::npos) throw PakWriteError("key text holds a zero byte");
  header.version = version;
  header.sizeKey = sizeKey;
  std::memcpy(header.keyText, keyText.data(), keyText.size());
  return header;
}

// This overload takes data by value. A stored entry's enciphered bytes are moved into entry.bytes,
// and making the deflater first means a bad level throws before any name check.
PreparedPakEntry PreparePakEntry(std::uint32_t version, std::string_view name, std::vector<std::uint8_t> data,
                                 bool packed, std::uint32_t spare, int level) {
  const std::string nameText(name);
  PreparedPakEntry entry;
  const PakDeflater deflate = ZlibPakDeflater(level);
  entry.record = StartRecord(version, nameText, data.size(), packed, spare);
  if (packed) {
    EncipherAndDeflate(entry.record, nameText, data, deflate, entry.bytes);
  } else {
    EncipherStored(version, nameText, data);
    entry.bytes = std::move(data);
  }
  return entry;
}

PakIndexEntry PreparePakEntry(std::uint32_t version, std::string_view name, std::vector<std::uint8_t>& data,
                              bool packed, std::uint32_t spare, int level, std::vector<std::uint8_t>& bytes) {
  return PreparePakEntry(version, name, data, packed, spare, ZlibPakDeflater(level), bytes);
}

// The caller's data comes back plain. Packed data is enciphered in place, deflated and then
// deciphered again, while stored data is copied into bytes and only the copy is enciphered.
PakIndexEntry PreparePakEntry(std::uint32_t version, std::string_view name, std::vector<std::uint8_t>& data,
                              bool packed, std::uint32_t spare, const PakDeflater& deflate,
                              std::vector<std::uint8_t>& bytes) {
  const std::string nameText(name);
  PakIndexEntry record = StartRecord(version, nameText, data.size(), packed, spare);
  if (packed) {
    EncipherAndDeflate(record, nameText, data, deflate, bytes);
    // Every cipher is its own inverse.
    DecryptWhole(version, data.data(), static_cast<std::int32_t>(data.size()), nameText.c_str());
  } else {
    bytes.assign(data.begin(), data.end());
    EncipherStored(version, nameText, bytes);
  }
  return record;
}

// Version 0 writes only the entry count after the version. Version 1 adds both index sizes, and
// version 2 adds sizeKey and the key text. Versions 3 and 4 put the key text first and XOR
// indexSize and entryCount with KeyTextKey(), and packedIndexSize with sizeKey.
std::vector<std::uint8_t> EncodePakHeader(const PakHeader& header) {
  CheckVersion(header.version);
  std::vector<std::uint8_t> out;
  AppendNumber(out, header.version);
  switch (header.version) {
    case 0:
      AppendNumber(out, header.entryCount);
      break;
    case 1:
      for (std::uint32_t value : {header.entryCount, header.indexSize, header.packedIndexSize})
        AppendNumber(out, value);
      break;
    case 2:
      for (std::uint32_t value : {header.entryCount, header.indexSize, header.packedIndexSize, header.sizeKey}) {
        AppendNumber(out, value);
      }
      AppendBytes(out, header.keyText, sizeof header.keyText);
      break;
    default: {
      const std::uint32_t k1 = header.KeyTextKey();
      AppendBytes(out, header.keyText, sizeof header.keyText);
      AppendNumber(out, header.sizeKey);
      AppendNumber(out, header.indexSize ^ k1);
      AppendNumber(out, header.entryCount ^ k1);
      AppendNumber(out, header.packedIndexSize ^ header.sizeKey);
      break;
    }
  }
  return out;
}

std::vector<std::uint8_t> BuildPakHead(PakHeader& header, const std::vector<PakIndexEntry>& records, int level) {
  return BuildPakHead(header, records, ZlibPakDeflater(level));
}

std::vector<std::uint8_t> BuildPakHead(PakHeader& header, const std::vector<PakIndexEntry>& records,
                                       const PakDeflater& deflate) {
  return BuildPakHead(
      header, records.size(), [&](std::size_t i) -> const PakIndexEntry& { return records[i]; }, deflate);
}

// The caller's header receives entryCount, indexSize and packedIndexSize. record(i) is called
// twice per record for sizing and writing, and a third time for the offset check.
std::vector<std::uint8_t> BuildPakHead(PakHeader& header, std::size_t count, const PakRecordSource& record,
                                       const PakDeflater& deflate) {
  CheckVersion(header.version);
  if (count > std::numeric_limits<std::uint32_t>::max()) throw PakWriteError("too many entries");
  header.entryCount = static_cast<std::uint32_t>(count);

  // Version 0's index is plain, so the data area starts after it; the other
  // versions' data area starts after the packed index and offsets are relative.
  // The index's size is worked out first, so that its buffer is made once:
  // grown by doubling it would hold up to twice the index, and copy it.
  const std::uint64_t numbersSize = header.version == 0 ? 12 : 20;
  std::uint64_t indexSize = 0;
  // Each record takes 4 + name + 12 or 20 bytes. For names of 5 and 7 bytes that is 29 + 31 = 60
  // for versions 1 to 4, or 21 + 23 = 44 for version 0.
  for (std::size_t i = 0; i < count; ++i) indexSize += 4 + NameOf(record(i)).size() + numbersSize;
  const std::uint64_t dataAreaStart = header.version == 0 ? PakHeaderSize(0) + indexSize : std::uint64_t{0};
  if (dataAreaStart > kLargestDataStart || indexSize > kLargestBlock) throw PakWriteError("index too large");
  std::vector<std::uint8_t> index;
  index.reserve(static_cast<std::size_t>(indexSize));
  for (std::size_t i = 0; i < count; ++i) {
    AppendRecord(index, header.version, record(i), static_cast<std::uint32_t>(dataAreaStart));
  }
  if (index.size() > kLargestBlock) throw PakWriteError("index too large");
  // Version 0 keeps neither size; zero them as a reader of it would see them.
  header.indexSize = 0;
  header.packedIndexSize = 0;
  std::vector<std::uint8_t> packedIndex;
  if (header.version != 0) {
    header.indexSize = static_cast<std::uint32_t>(index.size());
    // Only the inflated index size and the packed size reach the header; the plain index bytes are
    // not written for versions 1 to 4.
    deflate(index, packedIndex);
    if (packedIndex.size() > kLargestBlock) throw PakWriteError("index too large");
    header.packedIndexSize = static_cast<std::uint32_t>(packedIndex.size());
  }
  std::vector<std::uint8_t> head = EncodePakHeader(header);
  // Version 0 follows its header with the plain index, and the other versions with the deflated
  // one.
  const std::vector<std::uint8_t>& body = header.version == 0 ? index : packedIndex;
  AppendBytes(head, body.data(), body.size());

  // head.size() is where the data area begins, so head.size() plus dataOffset is each entry's
  // absolute start. It must not exceed the reader's signed 32-bit seek limit.
  for (std::size_t i = 0; i < count; ++i) {
    const PakIndexEntry& entry = record(i);
    if (head.size() + std::uint64_t{entry.dataOffset} > kLargestDataStart) {
      throw PakWriteError("entry data would start beyond 2 GiB: " + std::string(NameOf(entry)));
    }
  }
  return head;
}

// Entries are laid out in the order given, each one's dataOffset being the length of the data area
// before it: a first entry of 10 bytes sits at 0, the next at 10. The head is built last, because
// the version 0 offsets depend on the size of the index.
std::vector<std::uint8_t> BuildPak(const PakContents& contents) {
  PakHeader header = MakePakHeader(contents.version, contents.keyText, contents.sizeKey);
  std::vector<PakIndexEntry> records;
  std::vector<std::uint8_t> dataArea;
  for (const PakEntryContents& source : contents.entries) {
    PreparedPakEntry entry = PreparePakEntry(contents.version, source.name, source.data, source.packed, source.spare,
                                             contents.compressionLevel);
    // The check comes before the offset is narrowed to 32 bits, so a data area past 2 GiB is
    // refused rather than wrapped.
    if (dataArea.size() > kLargestDataStart) throw PakWriteError("pak data beyond 2 GiB: " + source.name);
    entry.record.dataOffset = static_cast<std::uint32_t>(dataArea.size());
    AppendBytes(dataArea, entry.bytes.data(), entry.bytes.size());
    records.push_back(std::move(entry.record));
  }
  std::vector<std::uint8_t> pak = BuildPakHead(header, records, contents.compressionLevel);
  AppendBytes(pak, dataArea.data(), dataArea.size());
  return pak;
}
