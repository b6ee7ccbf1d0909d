// pak list: the header and every index record, as text or one JSON document.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "tools/commands.h"
#include "tools/pak_names.h"
#include "tools/pak_reader.h"

namespace paktool {
namespace {

nlohmann::json EntryJson(const PakRecord& record) {
  const PakIndexEntry& e = record.entry;
  bool escaped = false;
  nlohmann::json entry = {{"name", NameToUtf8(record.rawName, &escaped)},
                          {"nameHex", ToHex(record.rawName)},
                          {"size", e.size},
                          {"packed", record.entry.IsPacked()},
                          {"packedSize", record.entry.IsPacked() ? e.packedSize : 0},
                          {"dataStart", record.dataStart},
                          {"dataOffset", e.dataOffset},
                          {"spare", e.spare}};
  if (escaped) entry["nameEscaped"] = true;
  return entry;
}

void PrintJson(const PakFile& pak, const PakIndex& index) {
  const PakHeader& header = pak.header();
  nlohmann::json document = {{"pak", pak.path()},
                             {"version", header.version},
                             {"entryCount", header.entryCount},
                             {"fileSize", pak.fileSize()}};
  if (header.version != 0) {
    document["indexSize"] = header.indexSize;
    document["packedIndexSize"] = header.packedIndexSize;
  }
  if (HasKeyFields(header.version)) {
    document["keyText"] = NameToUtf8(std::string(header.KeyText()));
    document["keyTextHex"] = ToHex(std::string(header.KeyText()));
    document["sizeKey"] = header.sizeKey;
  }
  nlohmann::json entries = nlohmann::json::array();
  for (const PakRecord& record : index.records) entries.push_back(EntryJson(record));
  document["entries"] = std::move(entries);
  document["problems"] = index.problems;
  Print("%s\n", document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

void PrintText(const PakFile& pak, const PakIndex& index) {
  const PakHeader& header = pak.header();
  Print("%s: pak version %u, %u entries, %llu bytes\n", pak.path().c_str(), header.version, header.entryCount,
        static_cast<unsigned long long>(pak.fileSize()));
  if (header.version != 0) {
    Print("index: %u bytes, packed into %u\n", header.indexSize, header.packedIndexSize);
  }
  if (HasKeyFields(header.version)) {
    Print("key text: \"%s\" (hex %s), sizeKey 0x%08X\n", NameToUtf8(std::string(header.KeyText())).c_str(),
          ToHex(std::string(header.KeyText())).c_str(), header.sizeKey);
  }
  Print("%10s %6s %11s %11s  %s\n", "SIZE", "PACKED", "PACKED SIZE", "DATA START", "NAME");
  for (const PakRecord& record : index.records) {
    Print("%10u %6s %11s %11llu  %s\n", record.entry.size, record.entry.IsPacked() ? "yes" : "no",
          record.entry.IsPacked() ? std::to_string(record.entry.packedSize).c_str() : "-",
          static_cast<unsigned long long>(record.dataStart), NameToUtf8(record.rawName).c_str());
  }
}

}  // namespace

int RunList(const ListOptions& options, const Console& console) {
  try {
    PakFile pak(options.pak);
    const PakIndex index = pak.ReadIndex();
    if (options.json) {
      PrintJson(pak, index);
    } else {
      PrintText(pak, index);
    }
    for (const std::string& problem : index.problems) console.Error(options.pak + ": " + problem);
    return index.problems.empty() ? kExitOk : kExitSomeFailed;
  } catch (const PakError& error) {
    console.Error(options.pak + ": " + error.what());
    return kExitUnusable;
  }
}

}  // namespace paktool
