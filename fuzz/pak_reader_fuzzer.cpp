// Fuzz target: the input is a pak in memory, read through the archive's
// record reader as the game's search reads it, every record it yields
// checked and the first few entered and read.
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "archive/oc_archive.h"
#include "archive/pak_index_reader.h"
#include "errors/oc_exception.h"

namespace {

// Entering inflates packed entries; a few per input keep the run fast.
constexpr std::size_t kEnteredRecords = 4;

void ReadEntries(OCArchive& pak) {
  PakIndexReader reader(pak);
  if (!reader.ReadHeader()) return;
  PakIndexEntry& entry = *pak.entry;
  entry.header = reader.header();
  if (!reader.StartRecords()) return;
  // Entering moves the pak, from which version 0 reads its records: the
  // records are read first, then entered.
  std::vector<PakIndexEntry> readable;
  while (reader.Next(entry)) {
    (void)reader.StoredName(entry);
    if (readable.size() < kEnteredRecords && reader.ExtentProblem(entry).empty()) readable.push_back(entry);
  }
  for (const PakIndexEntry& record : readable) {
    if (!reader.Enter(record)) continue;
    std::uint8_t buffer[64];
    pak.Read(sizeof buffer, buffer);
    pak.Seek(1);
    pak.Read(sizeof buffer, buffer);
    TextString text;
    pak.ReadWhole(text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  OCArchive pak;
  pak.OpenMemory(data, static_cast<std::uint32_t>(size));
  try {
    ReadEntries(pak);
  } catch (const OCErrorException&) {
    // a stream that does not inflate
  } catch (const platform::NativeDWORD&) {
    // no pages for the index
  } catch (const std::bad_alloc&) {
  }
  return 0;
}
