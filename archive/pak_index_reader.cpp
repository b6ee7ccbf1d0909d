// Reading a pak's header and index records one at a time, and entering the
// entry of a record, with every number checked against the pak first.
#include "archive/pak_index_reader.h"

#include <initializer_list>
#include <limits>
#include <string_view>
#include <utility>

#include "archive/little_endian.h"
#include "archive/pak_search.h"

namespace {

// The archive seeks with a signed 32-bit offset and deciphers with a signed
// 32-bit length.
constexpr std::uint64_t kLargestOffset = std::numeric_limits<std::int32_t>::max();
// Bytes after the name in a record: three numbers (version 0) or five.
constexpr std::uint64_t kVersion0NumbersSize = 12;
constexpr std::uint64_t kRecordNumbersSize = 20;

// The parts of a message in one string, allocated once: list and verify ask
// for an extent's problem per record, and a damaged pak has one for most.
std::string Joined(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (const std::string_view part : parts) size += part.size();
  std::string text;
  text.reserve(size);
  for (const std::string_view part : parts) text += part;
  return text;
}

std::string EndOfFile(std::uint64_t fileSize) {
  return Joined({"the end of the file (", std::to_string(fileSize), " bytes)"});
}

}  // namespace

PakIndexReader::PakIndexReader(OCArchive& pak) : pak_(pak), fileSize_(pak.BytesLeft()) {}

PakIndexReader::~PakIndexReader() = default;

bool PakIndexReader::Refuse(std::string reason) {
  reason_ = std::move(reason);
  return false;
}

bool PakIndexReader::ReadHeader() {
  if (!header_.Read(pak_)) return Refuse("the file ends inside the pak header");
  if (header_.version > kHighestPakVersion) {
    return Refuse("unknown pak version " + std::to_string(header_.version) + " (versions 0 to " +
                  std::to_string(kHighestPakVersion) + " exist)");
  }
  return true;
}

bool PakIndexReader::StartRecords() {
  next_ = 0;
  index_.reset();
  pages_.reset();
  const std::uint32_t start = PakHeaderSize(header_.version);
  pak_.LeaveEntryAt(start);
  if (header_.version != 0) return StartPackedIndex();
  indexBytes_ = fileSize_ - start;
  return true;
}

bool PakIndexReader::StartPackedIndex() {
  const std::uint64_t start = PakHeaderSize(header_.version);
  const std::uint32_t packedSize = header_.packedIndexSize;
  if (start + packedSize > fileSize_) {
    return Refuse("the packed index (" + std::to_string(packedSize) + " bytes at offset " + std::to_string(start) +
                  ") runs past " + EndOfFile(fileSize_));
  }
  if (header_.indexSize == 0) return Refuse("the index is empty (indexSize 0); the game cannot read such a pak");
  // A stream of no bytes goes on to ReadPacked, whose verdict on it is the
  // decompression error.
  if (packedSize != 0 && header_.indexSize > packedSize * kDeflateMaxRatio) {
    return Refuse("the header's index size " + std::to_string(header_.indexSize) +
                  " cannot come from a packed index of " + std::to_string(packedSize) + " bytes");
  }
  pages_ = std::make_unique<PageBlock>(header_.indexSize);
  // Fresh pages are zero, so an index that inflates short leaves zeros
  // behind it; its records are read from what did inflate.
  const std::uint32_t inflated = pak_.ReadPacked(packedSize, pages_->pointer, header_.indexSize);
  index_ = std::make_unique<OCArchive>();
  index_->OpenMemory(pages_->pointer, inflated);
  indexBytes_ = inflated;
  return true;
}

std::string PakIndexReader::RecordLabel() const {
  return "record " + std::to_string(next_) + " of " + std::to_string(header_.entryCount);
}

bool PakIndexReader::Next(PakIndexEntry& entry) {
  reason_.clear();
  if (next_ >= header_.entryCount) return false;
  ++next_;
  const bool read = header_.version == 0 ? NextVersion0(entry) : NextPacked(entry);
  if (!read) next_ = header_.entryCount;
  return read;
}

bool PakIndexReader::PeekPackedName(std::string_view& name) {
  if (!index_) return Refuse(RecordLabel() + ": the index was not read");
  const std::uint64_t left = index_->BytesLeft();
  // The name's length is looked at in place, so that a record that does not
  // fit allocates nothing.
  const std::uint64_t nameLength = left >= 4 ? LoadLittleEndian32(index_->memoryCursor) : 0;
  if (left < 4 || nameLength > left - 4 || left - 4 - nameLength < kRecordNumbersSize) {
    return Refuse(RecordLabel() + " runs past the end of the index");
  }
  name = std::string_view(reinterpret_cast<const char*>(index_->memoryCursor) + 4, nameLength);
  return true;
}

bool PakIndexReader::NextPacked(PakIndexEntry& entry) {
  std::string_view name;
  if (!PeekPackedName(name)) return false;
  if (!entry.Read(*index_)) return Refuse(RecordLabel() + " runs past the end of the index");
  storedNameLength_ = static_cast<std::uint32_t>(name.size());
  return true;
}

bool PakIndexReader::NextNamed(PakIndexEntry& entry, const TextString& key) {
  if (header_.version == 0) {
    // Version 0 reads its records from the file: each is read whole.
    while (Next(entry)) {
      if (PakNameMatches(key, entry.name.data)) return true;
    }
    return false;
  }
  reason_.clear();
  while (next_ < header_.entryCount) {
    ++next_;
    std::string_view name;
    if (!PeekPackedName(name)) break;
    if (PakStoredNameMatches(key, name)) {
      if (!entry.Read(*index_)) break;
      storedNameLength_ = static_cast<std::uint32_t>(name.size());
      return true;
    }
    index_->SkipInMemory(static_cast<std::uint32_t>(4 + name.size() + kRecordNumbersSize));
  }
  next_ = header_.entryCount;
  return false;
}

bool PakIndexReader::NextVersion0(PakIndexEntry& entry) {
  const std::int64_t start = pak_.position;
  std::uint8_t numbers[kVersion0NumbersSize];
  if (!pak_.ReadLengthPrefixed(entry.name) || pak_.Read(sizeof numbers, numbers) != sizeof numbers) {
    return Refuse(RecordLabel() + " runs past " + EndOfFile(fileSize_));
  }
  storedNameLength_ = static_cast<std::uint32_t>(pak_.position - start - 4 - static_cast<std::int64_t>(sizeof numbers));
  // dataOffset (absolute), a number of no use (kept as spare), size.
  entry.dataOffset = LoadLittleEndian32(numbers);
  entry.spare = LoadLittleEndian32(numbers + 4);
  entry.size = LoadLittleEndian32(numbers + 8);
  entry.packed = 0;
  entry.packedSize = 0;
  return true;
}

std::string_view PakIndexReader::StoredName(const PakIndexEntry& entry) const {
  if (entry.name.data == nullptr) return {};
  return std::string_view(entry.name.data, storedNameLength_);
}

std::string PakIndexReader::ExtentProblem(const PakIndexEntry& entry) const {
  const std::uint64_t start = PakDataStart(header_, entry);
  if (start > kLargestOffset) {
    return Joined({"its data starts at ", std::to_string(start), ", beyond the 2 GiB the game can seek to"});
  }
  if (entry.IsPacked()) {
    if (start + entry.packedSize > fileSize_) {
      return Joined({"its packed data (", std::to_string(entry.packedSize), " bytes at offset ", std::to_string(start),
                     ") runs past ", EndOfFile(fileSize_)});
    }
    if (entry.size > kLargestOffset || (entry.packedSize != 0 && entry.size > entry.packedSize * kDeflateMaxRatio)) {
      return Joined({"its size ", std::to_string(entry.size), " cannot come from ", std::to_string(entry.packedSize),
                     " packed bytes"});
    }
    return {};
  }
  if (start + entry.size > fileSize_) {
    return Joined({"its data (", std::to_string(entry.size), " bytes at offset ", std::to_string(start), ") runs past ",
                   EndOfFile(fileSize_)});
  }
  return {};
}

bool PakIndexReader::Enter(const PakIndexEntry& entry) {
  std::string problem = ExtentProblem(entry);
  if (!problem.empty()) return Refuse(std::move(problem));
  if (&entry != pak_.entry.get()) *pak_.entry = entry;
  const auto start = static_cast<std::uint32_t>(PakDataStart(header_, entry));
  if (!entry.IsPacked()) {
    pak_.EnterStoredEntry(start);
    return true;
  }
  if (!pak_.EnterPackedEntry(start)) {
    return Refuse("it inflates to fewer bytes than its size of " + std::to_string(entry.size));
  }
  return true;
}

bool PakIndexReader::ReadStoredStream(const PakIndexEntry& entry, std::string& stream) {
  pak_.LeaveEntryAt(static_cast<std::uint32_t>(PakDataStart(header_, entry)));
  stream.resize(entry.packedSize);
  return pak_.Read(entry.packedSize, stream.data()) == entry.packedSize;
}

bool PakIndexReader::ReadStoredIndex(std::string& stream) {
  pak_.LeaveEntryAt(PakHeaderSize(header_.version));
  stream.resize(header_.packedIndexSize);
  return pak_.Read(header_.packedIndexSize, stream.data()) == header_.packedIndexSize;
}
