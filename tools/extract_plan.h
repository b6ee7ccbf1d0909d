// What pak extract will do before it writes a byte: which entries land on
// which files, which it refuses, and the manifest that records them; and
// whether that manifest can rebuild the pak byte for byte.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "archive/pak_format.h"
#include "tools/manifest.h"
#include "tools/pak_reader.h"

namespace paktool {

struct PlannedEntry {
  std::size_t record;            // index into the pak's records
  std::filesystem::path target;  // below the extraction directory
};

struct ExtractPlan {
  // The header's fields, and one entry per selected record in index order,
  // with a path for each entry planned.
  Manifest manifest;
  std::vector<PlannedEntry> entries;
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
ExtractPlan PlanExtract(const PakHeader& header, const PakIndex& index, const std::vector<std::string>& patterns,
                        const std::filesystem::path& base, const std::optional<std::filesystem::path>& manifestPath);

// Whether the pak is laid out as create lays one out, with every entry
// extracted. Whether its streams can be made again only a rebuild can tell.
bool Reproducible(const PakHeader& header, const PakIndex& index, const Manifest& manifest);

// name in UTF-8 between single quotes, for messages.
std::string Quoted(const std::string& name);

}  // namespace paktool
