// pak list: the header and the index records, as a table, names alone or one
// JSON document, each record written as it is read so that memory does not
// grow with the entry count.
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "tools/commands.h"
#include "tools/name_patterns.h"
#include "tools/pak_input.h"
#include "tools/pak_names.h"
#include "tools/pak_reader.h"

namespace paktool {
namespace {

// The key text as the ciphers see it: the bytes before the first zero.
std::string KeyText(const PakHeader& header) { return std::string(header.KeyText()); }

std::string Dump(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// One way of showing the listing; Entry is called once per selected record,
// in index order, before anything later is read.
class Listing {
 public:
  virtual ~Listing() = default;
  virtual void Header(const std::string& name, const PakFile& pak) = 0;
  // problem: why the entry's data cannot be read where the index puts it, or "".
  virtual void Entry(const PakRecord& record, const std::string& problem) = 0;
  virtual void Finish(const std::vector<std::string>& problems) = 0;
};

class TableListing : public Listing {
 public:
  void Header(const std::string& name, const PakFile& pak) override {
    const PakHeader& header = pak.header();
    Print("%s: pak version %u, %u entries, %llu bytes\n", name.c_str(), header.version, header.entryCount,
          static_cast<unsigned long long>(pak.fileSize()));
    if (header.version != 0) {
      Print("index: %u bytes, packed into %u\n", header.indexSize, header.packedIndexSize);
    }
    if (HasKeyFields(header.version)) {
      Print("key text: \"%s\" (hex %s), sizeKey 0x%08X\n", NameToUtf8(KeyText(header)).c_str(),
            ToHex(KeyText(header)).c_str(), header.sizeKey);
    }
    // One word per heading, so that the columns split on blanks.
    Print("%10s %10s %10s  %s\n", "SIZE", "PACKED", "OFFSET", "NAME");
  }
  void Entry(const PakRecord& record, const std::string&) override {
    const PakIndexEntry& e = record.entry;
    Print("%10u %10s %10llu  %s\n", e.size, e.IsPacked() ? std::to_string(e.packedSize).c_str() : "-",
          static_cast<unsigned long long>(record.dataStart), NameToUtf8(record.rawName).c_str());
  }
  void Finish(const std::vector<std::string>&) override {}
};

class NamesListing : public Listing {
 public:
  explicit NamesListing(char separator) : separator_(separator) {}
  void Header(const std::string&, const PakFile&) override {}
  void Entry(const PakRecord& record, const std::string&) override {
    WriteText(stdout, NameToUtf8(record.rawName) + separator_);
  }
  void Finish(const std::vector<std::string>&) override {}

 private:
  char separator_;
};

// The document's head fields, then "entries" with one compact line per entry
// written as it comes, then "problems".
class JsonListing : public Listing {
 public:
  void Header(const std::string& name, const PakFile& pak) override {
    const PakHeader& header = pak.header();
    WriteText(stdout, "{\n");
    Field("pak", name);
    Field("version", header.version);
    Field("entryCount", header.entryCount);
    Field("fileSize", pak.fileSize());
    if (header.version != 0) {
      Field("indexSize", header.indexSize);
      Field("packedIndexSize", header.packedIndexSize);
    }
    if (HasKeyFields(header.version)) {
      Field("keyText", NameToUtf8(KeyText(header)));
      Field("keyTextHex", ToHex(KeyText(header)));
      Field("sizeKey", header.sizeKey);
    }
    WriteText(stdout, "  \"entries\": [");
  }
  void Entry(const PakRecord& record, const std::string& problem) override {
    const PakIndexEntry& e = record.entry;
    bool escaped = false;
    nlohmann::json entry = {{"name", NameToUtf8(record.rawName, &escaped)},
                            {"nameHex", ToHex(record.rawName)},
                            {"size", e.size},
                            {"packed", e.IsPacked()},
                            {"packedSize", e.IsPacked() ? e.packedSize : 0},
                            {"dataStart", record.dataStart},
                            {"dataOffset", e.dataOffset},
                            {"spare", e.spare}};
    if (escaped) entry["nameEscaped"] = true;
    if (!problem.empty()) entry["problem"] = problem;
    WriteText(stdout, (first_ ? "\n    " : ",\n    ") + Dump(entry));
    first_ = false;
  }
  void Finish(const std::vector<std::string>& problems) override {
    WriteText(stdout, first_ ? "],\n" : "\n  ],\n");
    WriteText(stdout, "  \"problems\": " + Dump(problems) + "\n}\n");
  }

 private:
  void Field(const char* key, const nlohmann::json& value) {
    WriteText(stdout, "  " + Dump(key) + ": " + Dump(value) + ",\n");
  }
  bool first_ = true;
};

std::unique_ptr<Listing> ListingFor(const ListOptions& options) {
  if (options.json) return std::make_unique<JsonListing>();
  if (options.names || options.nullSeparated)
    return std::make_unique<NamesListing>(options.nullSeparated ? '\0' : '\n');
  return std::make_unique<TableListing>();
}

}  // namespace

int RunList(const ListOptions& options, const Console& console) {
  std::optional<NamePatterns> patterns;
  try {
    patterns.emplace(options.patterns);
  } catch (const std::invalid_argument& error) {
    console.Error(error.what());
    return kExitUnusable;
  }
  const std::string name = IsStandardStream(options.pak) ? "stdin" : options.pak;
  std::optional<PakInput> input;
  try {
    input.emplace(options.pak);
  } catch (const PakError& error) {
    console.Error(error.For(name));
    return kExitUnusable;
  }
  PakFile& pak = input->pak();
  const std::unique_ptr<Listing> listing = ListingFor(options);
  listing->Header(name, pak);
  // Problems of the entries shown, said as they come; those of the index
  // follow once it has been read.
  std::vector<std::string> problems;
  int result = kExitOk;
  try {
    const std::vector<std::string> indexProblems = pak.ForEachRecord([&](const PakRecord& record) {
      if (!patterns->Select(record.rawName)) return;
      const std::string extent = pak.CheckExtent(record);
      listing->Entry(record, extent);
      if (extent.empty()) return;
      problems.push_back("entry '" + NameToUtf8(record.rawName) + "': " + extent);
      console.Error(name + ": " + problems.back());
    });
    for (const std::string& problem : indexProblems) console.Error(name + ": " + problem);
    problems.insert(problems.end(), indexProblems.begin(), indexProblems.end());
  } catch (const PakError& error) {
    // No record can be reached; the listing still closes, with the reason.
    console.Error(error.For(name));
    problems.emplace_back(error.what());
    result = kExitUnusable;
  }
  listing->Finish(problems);
  std::fflush(stdout);
  if (result != kExitOk) return result;
  const bool allMatched = patterns->ReportUnused(console, "entry");
  return problems.empty() && allMatched ? kExitOk : kExitSomeFailed;
}

}  // namespace paktool
