// The pak tool's reads of a pak: the archive's record reader and entry
// operations, with what they refuse turned into the tool's problems.
#include "tools/pak_reader.h"

#include <algorithm>
#include <new>

#include "errors/oc_exception.h"
#include "platform/platform.h"
#include "tools/bulk_inflate.h"
#include "tools/console.h"
#include "tools/pak_names.h"

namespace paktool {
namespace {

// Each read of a stored entry takes at most 64 KiB, so ReadStored's buffer stays that size for any
// entry.
constexpr std::uint32_t kChunk = 64 * 1024;

}  // namespace

// The UTF-8 path is kept for messages; a path that code page 932 cannot write throws before the
// disk is touched.
PakFile::PakFile(const std::string& utf8Path) : path_(utf8Path) {
  bool ok = false;
  const std::string ansiPath = platform::Utf8ToAnsi(utf8Path, &ok);
  if (!ok) throw PakError("the path cannot be written in code page 932, which the game's archive needs");
  Open(ansiPath);
}

PakFile::PakFile(const AnsiPath& path) : path_(NameToUtf8(path.path)) { Open(path.path); }

// The caller's bytes are read in place, so none of Open's file checks apply.
PakFile::PakFile(const PakImage& image) : path_(image.name) {
  archive_.OpenMemory(image.data, image.size);
  ReadHeader();
}

// Missing files and directories are told apart before the archive is asked, each with its own
// message; Open returning 0 is failure, reported like a missing file.
void PakFile::Open(const std::string& ansiPath) {
  const platform::DWORD attributes = platform::GetFileAttributesA(ansiPath.c_str());
  if (attributes == platform::INVALID_FILE_ATTRIBUTES) throw PakError(FileError("cannot open file", path_), true);
  if ((attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0) throw PakError("a directory, not a pak");
  if (archive_.Open(ansiPath.c_str(), OCArchive::ModeRead | OCArchive::FlagDiskOnly) == 0) {
    throw PakError(FileError("cannot open file", path_), true);
  }
  ReadHeader();
}

// reader_ is built over the opened archive_, and header() and every read go through it, so each
// constructor ends here; a refused header stops construction with the reader's reason.
void PakFile::ReadHeader() {
  reader_ = std::make_unique<PakIndexReader>(archive_);
  if (!reader_->ReadHeader()) throw PakError(reader_->reason());
}

PakIndex PakFile::ReadIndex() {
  PakIndex index;
  index.problems = ReadRecords(
      [&](const PakRecord& record) {
        // Room for every record the index can hold (no record of any version
        // is shorter than an empty-named one of version 0), made once:
        // growing the list copies each record, header and name, again.
        if (index.records.empty()) {
          // The lesser of the header's count and what the index bytes can hold, so a damaged count
          // cannot inflate the reservation; an index with no record reserves nothing.
          index.records.reserve(
              std::min<std::uint64_t>(header().entryCount, reader_->indexBytes() / PakVersion0RecordSize(0)));
        }
        // The reader reuses the loop's record object, so it is copied here.
        index.records.push_back(record);
      },
      &index.packedStream);
  return index;
}

std::vector<std::string> PakFile::ForEachRecord(const std::function<void(const PakRecord&)>& visit,
                                                std::string* packedStream) {
  return ReadRecords(visit, packedStream);
}

CompactRecord CompactRecord::Of(const PakRecord& record) {
  const PakIndexEntry& e = record.entry;
  return {record.rawName, record.dataStart, e.dataOffset, e.size, e.spare, e.packed, e.packedSize, e.IsPacked()};
}

// The header comes from this PakFile, so a CompactRecord is expanded by a PakFile on the pak it
// came from.
PakRecord PakFile::Expand(const CompactRecord& record) const {
  PakRecord whole;
  PakIndexEntry& e = whole.entry;
  e.header = header();
  // As the record reader fills it: no storage for an empty name, else the
  // bytes up to the first NUL.
  if (!record.rawName.empty())
    e.name.AssignRange(record.rawName.data(), static_cast<std::int32_t>(record.rawName.size()));
  e.dataOffset = record.dataOffset;
  e.size = record.size;
  e.spare = record.spare;
  e.packed = record.packed;
  e.packedSize = record.packedSize;
  whole.rawName = record.rawName;
  whole.dataStart = record.dataStart;
  return whole;
}

// A throw while starting means the index does not inflate or cannot be allocated; both, and a
// false result, become PakError, since no record can then be reached.
std::vector<std::string> PakFile::ReadRecords(const std::function<void(const PakRecord&)>& visit,
                                              std::string* packedStream) {
  const PakHeader& pakHeader = header();
  bool started = false;
  try {
    started = reader_->StartRecords();
  } catch (const OCErrorException&) {
    throw PakError("the index does not inflate: its zlib stream is damaged or holds more than the " +
                   std::to_string(pakHeader.indexSize) + " bytes the header gives");
  } catch (const platform::NativeDWORD&) {
    throw PakError("no memory for the index of " + std::to_string(pakHeader.indexSize) + " bytes");
  }
  if (!started) throw PakError(reader_->reason());
  std::vector<std::string> problems;
  // Only versions 1-4 store the index as a zlib stream to hand out and check; an inflated size
  // unlike the header's is a problem, not a stop.
  if (pakHeader.version != 0) {
    if (packedStream != nullptr && !reader_->ReadStoredIndex(*packedStream)) throw PakError("cannot read the index");
    if (reader_->indexBytes() != pakHeader.indexSize) {
      problems.push_back("the index inflates to " + std::to_string(reader_->indexBytes()) + " bytes, the header says " +
                         std::to_string(pakHeader.indexSize));
    }
  }
  // Next reads a record into the entry around the header, which it leaves
  // as it is: copied in once, not per record.
  PakRecord record;
  record.entry.header = pakHeader;
  for (;;) {
    if (!reader_->Next(record.entry)) break;
    record.rawName = reader_->StoredName(record.entry);
    record.dataStart = PakDataStart(pakHeader, record.entry);
    // visit sees one object that the next Next overwrites, so it may not keep it.
    visit(record);
  }
  // Next ends alike at the end and on damage; only a non-empty reason marks damage, kept as the
  // last problem.
  if (!reader_->reason().empty()) problems.push_back(reader_->reason());
  return problems;
}

std::string PakFile::CheckExtent(const PakRecord& record) const { return reader_->ExtentProblem(record.entry); }

// The extent is checked first, so neither path reads data lying where the game cannot read it.
void PakFile::ReadEntry(const PakRecord& record, const std::function<void(const std::uint8_t*, std::size_t)>& sink,
                        std::string* storedStream) {
  const std::string extent = CheckExtent(record);
  if (!extent.empty()) throw EntryError(extent);
  if (record.entry.IsPacked()) {
    ReadPackedEntry(record, sink, storedStream);
  } else {
    ReadStored(record, sink);
  }
}

std::string PakFile::StoredStream(const PakRecord& record) {
  const std::string extent = CheckExtent(record);
  if (!extent.empty()) throw EntryError(extent);
  std::string stream;
  if (!reader_->ReadStoredStream(record.entry, stream)) throw EntryError("the file cannot be read inside its data");
  return stream;
}

// Enter places the archive at the entry's data. For 150000 bytes the reads are 65536, 65536 and
// 18928; an empty entry never calls sink.
void PakFile::ReadStored(const PakRecord& record, const std::function<void(const std::uint8_t*, std::size_t)>& sink) {
  if (!reader_->Enter(record.entry)) throw EntryError(reader_->reason());
  // The first read starts at 0 and covers the enciphered prefix (16 or 1024
  // bytes) whole, so it deciphers as the game's single read does.
  std::vector<std::uint8_t> buffer(std::min<std::uint32_t>(record.entry.size, kChunk));
  for (std::uint32_t left = record.entry.size; left != 0;) {
    const std::uint32_t count = std::min<std::uint32_t>(left, kChunk);
    if (archive_.Read(count, buffer.data()) != count) throw EntryError("the file cannot be read inside its data");
    sink(buffer.data(), count);
    left -= count;
  }
}

// Both allocations sit in the try, so running out of memory fails this entry alone as an
// EntryError.
void PakFile::ReadPackedEntry(const PakRecord& record,
                              const std::function<void(const std::uint8_t*, std::size_t)>& sink,
                              std::string* storedStream) {
  const PakIndexEntry& e = record.entry;
  std::string stream;
  std::vector<std::uint8_t> data;
  bool read = false;
  try {
    read = reader_->ReadStoredStream(e, stream);
    // At least one byte, so data.data() points at storage for an empty entry too.
    data.resize(std::max<std::uint32_t>(e.size, 1));
  } catch (const std::bad_alloc&) {
    throw EntryError("not enough memory for its " + std::to_string(e.size) + " bytes");
  }
  if (!read) throw EntryError("the file cannot be read inside its data");
  const std::optional<std::uint32_t> inflated = BulkInflate(reinterpret_cast<const std::uint8_t*>(stream.data()),
                                                            e.packedSize, data.data(), e.size, exactInflate_);
  if (!inflated) {
    throw EntryError("its zlib stream does not inflate: damaged, or more than its size of " + std::to_string(e.size) +
                     " bytes");
  }
  // A short result is refused too, so sink only ever sees a whole entry.
  if (*inflated != e.size) {
    throw EntryError("it inflates to " + std::to_string(*inflated) + " bytes, the index says " +
                     std::to_string(e.size));
  }
  // Deciphering runs in place on the inflated bytes; the stored stream is handed out only after
  // every check has passed.
  DecipherInflatedEntry(e, data.data());
  if (storedStream != nullptr) *storedStream = std::move(stream);
  sink(data.data(), e.size);
}

// Trailing zeros are cut, zeros inside kept. A field of all zeros gives npos, and npos + 1 wraps
// to 0, so the result is empty.
std::string StoredKeyText(const PakHeader& header) {
  if (!HasKeyFields(header.version)) return {};
  std::string text(reinterpret_cast<const char*>(header.keyText), sizeof header.keyText);
  text.erase(text.find_last_not_of('\0') + 1);
  return text;
}

}  // namespace paktool
