// Manifest as JSON. Names travel as hex bytes (authoritative) and as UTF-8
// for people to read. Format 1 recorded zlib levels found at extraction;
// format 2 records a print of each stream, and is what extract writes.
#include "tools/manifest.h"

#include <nlohmann/json.hpp>
#include <set>

#include "archive/pak_format.h"
#include "tools/pak_names.h"

namespace paktool {
namespace {

// The format number the writer puts under "pakManifest". FormatOf accepts this number or 1, and
// any other number throws.
constexpr int kManifestFormat = 2;

// A missing print is written as JSON null, which ReadPrint reads back as no print. The field
// trailer travels under "adler32", and levelClass travels under "flevel".
nlohmann::json PrintJson(const std::optional<StreamPrint>& print) {
  if (!print) return nullptr;
  return {
      {"length", print->length}, {"crc32", print->crc32}, {"adler32", print->trailer}, {"flevel", print->levelClass}};
}

// An absent or null key gives no print. A present one needs all four fields, or at() throws a json
// exception that ManifestFromStream turns into a ManifestError. An flevel outside 0 to 3 is
// refused, and where names the place.
std::optional<StreamPrint> ReadPrint(const nlohmann::json& object, const char* key, const std::string& where) {
  if (!object.contains(key) || object.at(key).is_null()) return std::nullopt;
  const nlohmann::json& value = object.at(key);
  StreamPrint print;
  print.length = value.at("length").get<std::uint32_t>();
  print.crc32 = value.at("crc32").get<std::uint32_t>();
  print.trailer = value.at("adler32").get<std::uint32_t>();
  print.levelClass = value.at("flevel").get<int>();
  if (print.levelClass < 0 || print.levelClass > 3) throw ManifestError(where + ": flevel is not 0 to 3");
  return print;
}

// The compressor is written by CompressorName so that ReadCompression can map it back with
// CompressorNamed. An absent compression is written as null.
nlohmann::json CompressionJson(const std::optional<Compression>& compression) {
  if (!compression) return nullptr;
  return {{"compressor", CompressorName(compression->compressor)}, {"level", compression->level}};
}

// Normalises a level, then range-checks it. For example, zlib with -1 is kept as 6, while another
// compressor with -1, or any compressor with 10, throws.
Compression CheckedCompression(Compressor compressor, int level, const std::string& where) {
  // zlib's -1 is its level 6.
  if (compressor == Compressor::Zlib && level == -1) level = 6;
  if (level < 0 || level > 9) throw ManifestError(where + ": level " + std::to_string(level) + " is not 0 to 9");
  return {compressor, level};
}

// Format 2: {"compressor": NAME, "level": N} under key; format 1: a zlib level.
std::optional<Compression> ReadCompression(const nlohmann::json& object, const char* key, int format,
                                           const std::string& where) {
  // Absent or null means the compression is unknown. The writer only emits the key when a
  // compression is set.
  if (!object.contains(key) || object.at(key).is_null()) return std::nullopt;
  const nlohmann::json& value = object.at(key);
  // Format 1 holds a bare integer that always means zlib, so "level": -1 reads as zlib level 6.
  if (format == 1) return CheckedCompression(Compressor::Zlib, value.get<int>(), where);
  const std::string name = value.at("compressor").get<std::string>();
  const std::optional<Compressor> compressor = CompressorNamed(name);
  // A compressor name that CompressorNamed does not know is refused rather than guessed.
  if (!compressor) throw ManifestError(where + ": unknown compressor " + name);
  return CheckedCompression(*compressor, value.at("level").get<int>(), where);
}

// An odd length or a non-hex digit makes FromHex fail, and the error names where. A value that is
// not a string throws a json exception instead.
std::string ReadHex(const nlohmann::json& value, const std::string& where) {
  std::string bytes;
  if (!FromHex(value.get<std::string>(), bytes)) throw ManifestError(where + " is not hex");
  return bytes;
}

}  // namespace

namespace {

// Indent -1 keeps each entry on one line. The replace handler writes invalid UTF-8 in a display
// name as U+FFFD instead of throwing, while the hex fields keep the exact bytes.
std::string Dump(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// Writes each head field on its own line, each followed by a comma, and leaves the entries array
// open. Add must follow, and Finish must be called once after the last Add to complete the
// document.
ManifestWriter::ManifestWriter(std::ostream& out, const Manifest& head) : out_(out) {
  const auto field = [&](const char* key, const nlohmann::json& value) {
    out_ << "  " << Dump(key) << ": " << Dump(value) << ",\n";
  };
  out_ << "{\n";
  // Written first so that the reader's callback knows the format before it meets the entries, and
  // can take each entry as it is parsed.
  field("pakManifest", kManifestFormat);
  field("version", head.version);
  // The UTF-8 form is only for people to read; the reader takes keyTextHex.
  field("keyText", NameToUtf8(head.keyText));
  field("keyTextHex", ToHex(head.keyText));
  field("sizeKey", head.sizeKey);
  // An absent index print is written as null, but an absent index compression leaves its key out
  // entirely.
  field("indexStream", PrintJson(head.indexStream));
  if (head.indexCompression) field("indexCompression", CompressionJson(head.indexCompression));
  field("root", head.root);
  out_ << "  \"entries\": [";
}

void ManifestWriter::Add(const ManifestEntry& entry) {
  // A null path marks an entry that was not extracted. The reader takes the name only from
  // nameHex.
  nlohmann::json item = {{"name", NameToUtf8(entry.name)},
                         {"nameHex", ToHex(entry.name)},
                         {"path", entry.path ? nlohmann::json(*entry.path) : nlohmann::json(nullptr)},
                         {"packed", entry.packed},
                         {"spare", entry.spare}};
  if (entry.stream) item["stream"] = PrintJson(entry.stream);
  if (entry.compression) item["compression"] = CompressionJson(entry.compression);
  // The first entry gets no leading comma. first_ also tells Finish whether any entry was written.
  out_ << (first_ ? "\n    " : ",\n    ") << Dump(item);
  first_ = false;
}

// With no entries the array closes at once, giving "entries": []. Otherwise the bracket goes on
// its own indented line.
void ManifestWriter::Finish() { out_ << (first_ ? "]\n}\n" : "\n  ]\n}\n"); }

namespace {

// number counts entries from 1 and appears in error messages. Format 1 keeps a zlib level under
// "level", and format 2 keeps an object under "compression".
ManifestEntry EntryFromJson(const nlohmann::json& item, int format, std::size_t number) {
  const std::string where = "entry " + std::to_string(number);
  ManifestEntry entry;
  entry.name = ReadHex(item.at("nameHex"), where + " nameHex");
  if (!item.at("path").is_null()) entry.path = item.at("path").get<std::string>();
  entry.packed = item.at("packed").get<bool>();
  entry.spare = item.at("spare").get<std::uint32_t>();
  entry.stream = ReadPrint(item, "stream", where);
  entry.compression = ReadCompression(item, format == 1 ? "level" : "compression", format, where);
  return entry;
}

// A value that is not an integer throws a json exception, which is reported as not a pak manifest.
int FormatOf(const nlohmann::json& value) {
  const int format = value.get<int>();
  if (format != 1 && format != kManifestFormat) throw ManifestError("unknown manifest format " + value.dump());
  return format;
}

}  // namespace

Manifest ManifestFromStream(std::istream& in) {
  try {
    Manifest manifest;
    // Entries are taken one by one as they are parsed and dropped from the
    // document, which would otherwise hold several times the text per entry.
    // One met before the format is known waits in the document.
    std::optional<int> format;
    std::string topKey;
    std::set<std::string> topKeys;
    std::size_t parsed = 0;
    // Returning false at the end of an entry object drops it from the document after EntryFromJson
    // has copied it. When pakManifest precedes entries, the document's array is left empty;
    // otherwise every entry stays in the document for the loop below.
    const nlohmann::json::parser_callback_t takeEntries = [&](int depth, nlohmann::json::parse_event_t event,
                                                              nlohmann::json& value) {
      if (event == nlohmann::json::parse_event_t::key && depth == 1) {
        topKey = value.get<std::string>();
        // Refusing a repeated top key leaves exactly one entries array and one format. Entries
        // therefore come either all from the callback or all from the loop, so their order is
        // kept.
        if (!topKeys.insert(topKey).second) throw ManifestError(topKey + " is given twice");
      }
      // The format is settled as soon as pakManifest's value is parsed, and it governs every entry
      // after it.
      if (event == nlohmann::json::parse_event_t::value && depth == 1 && topKey == "pakManifest") {
        format = FormatOf(value);
      }
      // Every other event is kept. This includes an entry met before the format is known, which is
      // read after parsing.
      if (event != nlohmann::json::parse_event_t::object_end || depth != 2 || topKey != "entries" || !format) {
        return true;
      }
      // parsed keeps counting in the loop below, so error numbers follow document order in either
      // case.
      manifest.entries.push_back(EntryFromJson(value, *format, ++parsed));
      return false;
    };
    const nlohmann::json document = nlohmann::json::parse(in, takeEntries);
    // The format is read again from the document, because pakManifest's value is kept there. A
    // manifest without the key throws here through at().
    const int documentFormat = FormatOf(document.at("pakManifest"));
    manifest.version = document.at("version").get<std::uint32_t>();
    // The version is unsigned, so only the upper bound needs a check.
    if (manifest.version > kHighestPakVersion)
      throw ManifestError("pak version " + std::to_string(manifest.version) + " is not 0 to 4");
    manifest.keyText = ReadHex(document.at("keyTextHex"), "keyTextHex");
    if (manifest.keyText.size() > 256) throw ManifestError("keyTextHex holds more than 256 bytes");
    manifest.sizeKey = document.at("sizeKey").get<std::uint32_t>();
    manifest.indexStream = ReadPrint(document, "indexStream", "indexStream");
    manifest.indexCompression = ReadCompression(document, documentFormat == 1 ? "indexLevel" : "indexCompression",
                                                documentFormat, "indexLevel");
    // A missing root defaults to ".", meaning the files lie in the manifest's own directory.
    manifest.root = document.value("root", std::string("."));
    const nlohmann::json& entries = document.at("entries");
    // The array holds only entries parsed before pakManifest, and it is empty when the format came
    // first.
    if (!entries.is_array()) throw ManifestError("entries is not a list");
    for (const nlohmann::json& item : entries) {
      manifest.entries.push_back(EntryFromJson(item, documentFormat, ++parsed));
    }
    return manifest;
  } catch (const nlohmann::json::exception& error) {
    throw ManifestError(std::string("not a pak manifest: ") + error.what());
  }
}

}  // namespace paktool
