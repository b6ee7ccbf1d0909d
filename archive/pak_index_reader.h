// A pak read record by record: its header, then each index record, every
// number checked against the bytes really there before it is used. The game's
// pak search and the pak tool read paks only through it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "archive/oc_archive.h"
#include "archive/page_block.h"
#include "archive/pak_format.h"

class PakIndexReader {
 public:
  // pak: an archive open on a pak, at its start: a plain disk file, or a pak
  // in memory (OCArchive::OpenMemory). Nothing is read yet.
  explicit PakIndexReader(OCArchive& pak);
  PakIndexReader(const PakIndexReader&) = delete;
  PakIndexReader& operator=(const PakIndexReader&) = delete;
  ~PakIndexReader();

  // Reads the header and checks it. False, with reason(), when the pak ends
  // inside it or its version has no layout.
  bool ReadHeader();
  const PakHeader& header() const { return header_; }
  // Bytes of the pak.
  std::uint64_t fileSize() const { return fileSize_; }

  // Stands before the first record (again, after entries were entered).
  // Versions 1 to 4 inflate the packed index into fresh committed pages of
  // indexSize bytes; an index that inflates to fewer bytes gives its records
  // from those bytes. False, with reason(), when the packed index does not lie
  // in the pak or the header's sizes cannot be. Throws ReadPacked's
  // decompression error (a stream of 0 bytes included) and the value
  // 0xC0000017 when no pages can be had.
  bool StartRecords();
  // Bytes the index holds: what the packed index inflated to, or for version
  // 0 the bytes from the index to the end of the pak.
  std::uint64_t indexBytes() const { return indexBytes_; }

  // Reads the next record into entry, whose header must already hold
  // header() (the search copies it in once per pak). False after entryCount
  // records (reason() then empty), or, with reason(), at a record that does
  // not lie whole in the index; entry is then not to be used, and no record
  // follows.
  bool Next(PakIndexEntry& entry);
  // Reads on to the first record whose name begins with key, as the game
  // matches names (PakNameMatches), and reads that record into entry as Next
  // does. The names of an inflated index are compared where they lie: the
  // records passed over get no name string, no key and no deciphering, but
  // each must lie whole in the index as for Next. False as Next when no
  // further record matches.
  bool NextNamed(PakIndexEntry& entry, const TextString& key);
  // Every stored name byte of the record Next read last into entry
  // (entry.name stops at a NUL among them).
  std::string_view StoredName(const PakIndexEntry& entry) const;

  // Why entry's data does not lie where the archive can read it, or "" when
  // it does. A packed entry whose stream has 0 bytes passes: inflating it is
  // the decompression error.
  std::string ExtentProblem(const PakIndexEntry& entry) const;
  // Puts the archive on entry (its *entry becomes a copy of it, unless it is
  // that object), as the pak search leaves a match. False, with reason(),
  // when ExtentProblem finds fault or a packed entry inflates short; the
  // archive then stands on the pak. Throws as OCArchive::EnterPackedEntry.
  bool Enter(const PakIndexEntry& entry);
  // The packed index exactly as stored (versions 1 to 4), once StartRecords
  // has found it inside the pak. False when it cannot be read.
  bool ReadStoredIndex(std::string& stream);
  // A packed entry's zlib stream exactly as stored, for an inflater of the
  // caller's; ExtentProblem must have passed. False when it cannot be read.
  bool ReadStoredStream(const PakIndexEntry& entry, std::string& stream);

  // Why the last call that returned false refused: text a tool can show.
  const std::string& reason() const { return reason_; }

 private:
  bool Refuse(std::string reason);
  bool StartPackedIndex();
  bool NextVersion0(PakIndexEntry& entry);
  bool NextPacked(PakIndexEntry& entry);
  // The stored name of the packed index's next record, in place, once the
  // whole record is known to lie in the index; false, with reason(), if not.
  bool PeekPackedName(std::string_view& name);
  std::string RecordLabel() const;

  OCArchive& pak_;
  PakHeader header_;
  std::uint64_t fileSize_ = 0;
  std::uint64_t indexBytes_ = 0;
  std::uint32_t next_ = 0;
  std::uint32_t storedNameLength_ = 0;
  // Versions 1 to 4: the inflated index and an archive reading it in memory,
  // declared after the pages so that it goes first.
  std::unique_ptr<PageBlock> pages_;
  std::unique_ptr<OCArchive> index_;
  std::string reason_;
};
