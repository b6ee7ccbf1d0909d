// The pak tool's view of one pak: the archive's own record reader, with every
// record it refuses collected as a problem for list, verify and extract.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/oc_archive.h"
#include "archive/pak_format.h"
#include "archive/pak_index_reader.h"

namespace paktool {

// The pak cannot be read at all (missing, unreadable, no usable header).
class PakError : public std::runtime_error {
 public:
  // namesFile: the message names the file itself ("cannot open file X: ...").
  explicit PakError(const std::string& message, bool namesFile = false)
      : std::runtime_error(message), namesFile_(namesFile) {}
  // The line that reports it for the pak at path.
  std::string For(const std::string& path) const { return namesFile_ ? what() : path + ": " + what(); }

 private:
  bool namesFile_;
};

// One entry's data cannot be delivered; the message says why.
class EntryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PakRecord {
  PakIndexEntry entry;      // as the archive's record reader filled it, header included
  std::string rawName;      // every stored name byte (entry.name stops at a NUL)
  std::uint64_t dataStart;  // absolute offset of the data, computed without wrap
};

// What a command keeps of a record to come back to it later: a PakRecord
// carries a copy of the header, with its 256-byte key text, per record.
struct CompactRecord {
  std::string rawName;
  std::uint64_t dataStart = 0;
  std::uint32_t dataOffset = 0;
  std::uint32_t size = 0;
  std::uint32_t spare = 0;
  std::uint32_t packed = 0;
  std::uint32_t packedSize = 0;
  bool isPacked = false;  // as PakIndexEntry::IsPacked

  static CompactRecord Of(const PakRecord& record);
};

struct PakIndex {
  std::vector<PakRecord> records;  // index order; only records read whole
  std::vector<std::string> problems;
  std::string packedStream;  // the index's zlib stream as stored (versions 1-4)
};

// A path already in code page 932, as the platform's own calls give them.
struct AnsiPath {
  std::string path;
};

// A whole pak in memory (not copied; it must outlive the PakFile), shown
// under name.
struct PakImage {
  const std::uint8_t* data;
  std::uint32_t size;
  std::string name;
};

class PakFile {
 public:
  // Opens the pak as a plain disk file through OCArchive and reads its
  // header. Throws PakError when that is not possible.
  explicit PakFile(const std::string& utf8Path);
  explicit PakFile(const AnsiPath& path);
  explicit PakFile(const PakImage& image);

  const std::string& path() const { return path_; }
  const PakHeader& header() const { return reader_->header(); }
  std::uint64_t fileSize() const { return reader_->fileSize(); }

  // Every record the index holds. Throws PakError when no record can be
  // reached (index outside the file, not inflating); damage further in ends
  // the list with a problem.
  PakIndex ReadIndex();
  // The same record by record: visit gets each record as it is read and may
  // not keep it, so memory does not grow with the entry count. Returns the
  // problems; throws as ReadIndex.
  // packedStream, when given, receives the index's zlib stream as stored
  // (versions 1-4).
  std::vector<std::string> ForEachRecord(const std::function<void(const PakRecord&)>& visit,
                                         std::string* packedStream = nullptr);
  // The record again, whole, as the reads below take it.
  PakRecord Expand(const CompactRecord& record) const;

  // Why the record's data does not lie where the game can read it, or "".
  std::string CheckExtent(const PakRecord& record) const;

  // Hands the entry's bytes to sink in order, deciphered and inflated as the
  // game reads them; memory stays within one entry. storedStream, when given,
  // receives a packed entry's zlib stream exactly as stored. Throws
  // EntryError.
  void ReadEntry(const PakRecord& record, const std::function<void(const std::uint8_t*, std::size_t)>& sink,
                 std::string* storedStream = nullptr);

  // A packed entry's zlib stream exactly as stored, neither inflated nor
  // checked further. Throws EntryError.
  std::string StoredStream(const PakRecord& record);

  // Packed entries are inflated by the game's own inflater alone, so a
  // verdict on a crafted stream is exactly the game's (slower).
  void InflateExactly() { exactInflate_ = true; }

 private:
  void Open(const std::string& ansiPath);
  void ReadHeader();
  std::vector<std::string> ReadRecords(const std::function<void(const PakRecord&)>& visit, std::string* packedStream);
  void ReadStored(const PakRecord& record, const std::function<void(const std::uint8_t*, std::size_t)>& sink);
  void ReadPackedEntry(const PakRecord& record, const std::function<void(const std::uint8_t*, std::size_t)>& sink,
                       std::string* storedStream);

  std::string path_;
  OCArchive archive_;
  std::unique_ptr<PakIndexReader> reader_;
  bool exactInflate_ = false;
};

// The header's whole key text field without its trailing zeros (versions
// 2-4; empty for the others).
std::string StoredKeyText(const PakHeader& header);

}  // namespace paktool
