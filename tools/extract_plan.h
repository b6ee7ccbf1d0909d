// What pak extract will do before it writes a byte: which entries land on
// which files and which it refuses; and whether the pak is laid out so that
// a manifest of it can rebuild it byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "archive/pak_format.h"
#include "tools/pak_reader.h"

namespace paktool {

// The records are kept compact: a PakRecord carries the header's 256-byte key
// text, and a pak may hold hundreds of thousands of entries.
using Records = std::deque<CompactRecord>;

// Record numbers and flags only: each entry's path is worked out again with
// RelativePath where it is needed, so that nothing per entry is kept but the
// record.
struct ExtractPlan {
  std::vector<std::uint32_t> entries;  // the records extracted, index order
  std::vector<bool> selected;          // per record: matched by a pattern
  std::vector<bool> planned;           // per record: in entries
  // One message per selected entry that is not extracted: its name cannot be
  // a file below the directory, or it lands on the same file as an earlier
  // entry or the manifest (letter case ignored).
  std::vector<std::string> problems;
  // Per pattern: whether it matched any record's name.
  std::vector<bool> matched;
};

// Plans the extraction of the records whose names match one of patterns
// (code page 932, "\" between components; none selects every record) into
// base, the canonical extraction directory. manifestPath: the manifest's
// absolute path when one is written, so that no entry overwrites it.
ExtractPlan PlanExtract(const Records& records, const std::vector<std::string>& patterns,
                        const std::filesystem::path& base, const std::optional<std::filesystem::path>& manifestPath);

// Where an entry lands below the extraction directory, "/"-separated, or
// nothing (with refusal) when it may not be written there.
std::optional<std::string> RelativePath(const std::string& name, std::string* refusal = nullptr);

// Whether the pak is laid out as create lays one out, with every entry
// planned. Whether its streams can be made again only a rebuild can tell.
bool Reproducible(const PakHeader& header, const Records& records, const ExtractPlan& plan);

// name in UTF-8 between single quotes, for messages.
std::string Quoted(const std::string& name);

}  // namespace paktool
