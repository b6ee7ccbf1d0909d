// pak verify: every number of the header and index against the file, and
// every packed entry inflated to its size; one line per problem on stdout, or
// one JSON document.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "tools/commands.h"
#include "tools/pak_input.h"
#include "tools/pak_names.h"
#include "tools/pak_reader.h"
#include "tools/progress.h"

namespace paktool {
namespace {

// Problems of one pak: printed at once as "PAK: text", or kept for JSON.
class PakReport {
 public:
  PakReport(const std::string& pak, bool keep) : pak_(pak), keep_(keep) {}
  void Problem(const std::string& text) {
    if (keep_) {
      problems_.push_back(text);
    } else {
      Print("%s: %s\n", pak_.c_str(), text.c_str());
    }
    ++count_;
  }
  void EntryProblem(const CompactRecord& record, const std::string& text) {
    Problem("entry '" + NameToUtf8(record.rawName) + "': " + text);
  }
  int count() const { return count_; }
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  const std::string& pak_;
  bool keep_;
  int count_ = 0;
  std::vector<std::string> problems_;
};

// The records are kept compact and checked once all are read, as entries are
// read through the archive that a version 0 pak's records come from.
void VerifyEntries(PakFile& pak, const std::vector<CompactRecord>& records, PakReport& report, const Console& console) {
  pak.InflateExactly();
  Progress progress("verifying", records.size(), !console.quiet());
  for (const CompactRecord& compact : records) {
    progress.Advance();
    const PakRecord record = pak.Expand(compact);
    const std::string extent = pak.CheckExtent(record);
    if (!extent.empty()) {
      report.EntryProblem(compact, extent);
    } else if (compact.isPacked) {
      try {
        pak.ReadEntry(record, [](const std::uint8_t*, std::size_t) {});
      } catch (const EntryError& error) {
        report.EntryProblem(compact, error.what());
      }
    }
  }
}

// The verdict on one pak: its problems, and what it is when it could be read.
nlohmann::json VerifyOne(const std::string& argument, const Console& console, bool json) {
  const std::string name = IsStandardStream(argument) ? "stdin" : argument;
  PakReport report(name, json);
  nlohmann::json verdict = {{"pak", name}};
  try {
    PakInput input(argument);
    PakFile& pak = input.pak();
    std::vector<CompactRecord> records;
    const std::vector<std::string> problems =
        pak.ForEachRecord([&](const PakRecord& record) { records.push_back(CompactRecord::Of(record)); });
    for (const std::string& problem : problems) report.Problem(problem);
    VerifyEntries(pak, records, report, console);
    verdict["version"] = pak.header().version;
    verdict["entries"] = records.size();
    if (report.count() == 0 && !console.quiet() && !json) {
      Print("%s: ok, pak version %u, %zu entries\n", name.c_str(), pak.header().version, records.size());
    }
  } catch (const PakError& error) {
    report.Problem(error.what());
  }
  verdict["ok"] = report.count() == 0;
  verdict["problems"] = report.problems();
  return verdict;
}

}  // namespace

int RunVerify(const VerifyOptions& options, const Console& console) {
  bool ok = true;
  nlohmann::json paks = nlohmann::json::array();
  for (const std::string& pak : options.paks) {
    nlohmann::json verdict = VerifyOne(pak, console, options.json);
    ok = ok && verdict["ok"].get<bool>();
    if (options.json) paks.push_back(std::move(verdict));
  }
  if (options.json) {
    const nlohmann::json document = {{"paks", std::move(paks)}, {"ok", ok}};
    Print("%s\n", document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  }
  std::fflush(stdout);
  return ok ? kExitOk : kExitSomeFailed;
}

}  // namespace paktool
