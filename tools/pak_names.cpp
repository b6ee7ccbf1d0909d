// Entry names of paks: UTF-8 display, placement under a directory, wildcards.
#include "tools/pak_names.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/platform.h"

namespace paktool {
namespace {

bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

void AppendEscaped(std::string& out, unsigned char byte) {
  static const char kDigits[] = "0123456789ABCDEF";
  out += '%';
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0x0F];
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool CharsEqualNoCase(const std::string& a, std::size_t ai, std::size_t alen, const std::string& b, std::size_t bi,
                      std::size_t blen) {
  if (alen != blen) return false;
  // Two ASCII bytes compare as the platform compares them, folding letters
  // alone; this is most of what a pattern meets, and costs no call.
  if (alen == 1 && static_cast<unsigned char>(a[ai]) < 0x80 && static_cast<unsigned char>(b[bi]) < 0x80) {
    return FoldAscii(a[ai]) == FoldAscii(b[bi]);
  }
  return platform::CompareNoCaseBytes(a.data() + ai, b.data() + bi, alen) == 0;
}

// One code page 932 character's UTF-8 as the platform converts it alone, kept
// once found. A platform conversion costs a converter call and a few strings,
// and names are converted character by character so that what does not
// convert can be escaped; code page 932 has no shift state, so the pieces
// join to the conversion of the whole name.
class CharCache {
 public:
  // Appends the UTF-8 of the character (length bytes at text, code its value)
  // to out; false when the code page has no such character.
  bool Append(std::string& out, const char* text, std::size_t length, unsigned code) {
    if (!entries_) entries_ = std::make_unique<Entry[]>(kEntries);
    Entry& entry = entries_[code];
    if (entry.state == kUnknown) Fill(entry, std::string(text, length));
    if (entry.state == kRefused) return false;
    if (entry.state == kLong) {
      bool ok = false;
      const std::string converted = platform::AnsiToUtf8(std::string(text, length), &ok);
      if (ok) out += converted;
      return ok;
    }
    out.append(entry.bytes, entry.length);
    return true;
  }

 private:
  static constexpr std::size_t kEntries = 0x10000;  // a byte, or lead * 256 + trail
  enum State : std::uint8_t { kUnknown, kConverted, kRefused, kLong };
  struct Entry {
    char bytes[6];
    std::uint8_t length;
    State state;
  };

  static void Fill(Entry& entry, const std::string& character) {
    bool ok = false;
    const std::string converted = platform::AnsiToUtf8(character, &ok);
    if (!ok) {
      entry.state = kRefused;
    } else if (converted.size() > sizeof entry.bytes) {
      entry.state = kLong;
    } else {
      std::copy(converted.begin(), converted.end(), entry.bytes);
      entry.length = static_cast<std::uint8_t>(converted.size());
      entry.state = kConverted;
    }
  }

  std::unique_ptr<Entry[]> entries_;
};

// The platform's lead and trail bytes, asked once: every name byte is
// classified, and a call per byte was much of the cost of a long name.
struct ByteClasses {
  bool lead[256];
  bool trail[256];

  ByteClasses() {
    for (unsigned byte = 0; byte < 256; ++byte) {
      lead[byte] = platform::IsDBCSLeadByte(static_cast<unsigned char>(byte));
      trail[byte] = platform::IsTrailByte(static_cast<unsigned char>(byte));
    }
  }
};
const ByteClasses kClasses;

std::size_t CharLengthIn(std::string_view text, std::size_t i) {
  // Most bytes lead no character: one look settles them.
  if (!kClasses.lead[static_cast<unsigned char>(text[i])]) return 1;
  return i + 1 < text.size() && kClasses.trail[static_cast<unsigned char>(text[i + 1])] ? 2 : 1;
}

bool AppendCharUtf8(std::string& out, const char* text, std::size_t length, unsigned code) {
  // Per thread, as the platform's converters are.
  thread_local CharCache cache;
  return cache.Append(out, text, length, code);
}

// Appends name as NameToUtf8 gives it; true when a byte was escaped.
bool AppendNameUtf8(std::string& out, std::string_view name) {
  bool any = false;
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t length = CharLengthIn(name, i);
    const auto lead = static_cast<unsigned char>(name[i]);
    if (length == 1 && lead < 0x80) {
      // ASCII converts to itself; only control bytes are escaped.
      if (IsControl(lead)) {
        AppendEscaped(out, lead);
        any = true;
      } else {
        out += static_cast<char>(lead);
      }
    } else {
      const unsigned code = length == 2 ? (lead << 8) | static_cast<unsigned char>(name[i + 1]) : lead;
      if (!AppendCharUtf8(out, name.data() + i, length, code)) {
        for (std::size_t k = 0; k < length; ++k) AppendEscaped(out, static_cast<unsigned char>(name[i + k]));
        any = true;
      }
    }
    i += length;
  }
  return any;
}

// Calls visit with each component of name, split at "\\" and "/" character
// by character (a trail byte 0x5C stays inside its character); the first
// and last may be empty.
template <class Visit>
void ForEachComponent(std::string_view name, Visit visit) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t length = CharLengthIn(name, i);
    if (length == 1 && IsSeparator(name[i])) {
      visit(name.substr(start, i - start));
      start = i + 1;
    }
    i += length;
  }
  visit(name.substr(start));
}

// Where name lands below the extraction directory: calls add with each
// component the path keeps (all but empty ones and "."), in order, and
// returns nullptr; or returns why it may not be written there, having
// stopped calling add at the first component at fault.
template <class Add>
const char* Place(std::string_view name, Add add) {
  if (name.empty()) return "the name is empty";
  if (IsSeparator(name[0])) return "the name is absolute";
  const char* refusal = nullptr;
  bool lastEmpty = false;
  ForEachComponent(name, [&](std::string_view component) {
    lastEmpty = component.empty();
    if (refusal != nullptr) return;
    // ':' cannot be a trail byte, so a byte search is exact here.
    if (component.find(':') != std::string_view::npos) {
      refusal = "the name holds a drive letter or ':'";
    } else if (component == "..") {
      refusal = "the name climbs out of the directory with '..'";
    } else if (!component.empty() && component != ".") {
      add(component);
    }
  });
  // A name ending in a separator is refused as such, whatever else it holds.
  return lastEmpty ? "the name ends in a separator, so it names no file" : refusal;
}

}  // namespace

std::size_t CharLength(const std::string& text, std::size_t i) { return CharLengthIn(text, i); }

std::string NameToUtf8(const std::string& name, bool* escaped) {
  std::string out;
  out.reserve(name.size());
  const bool any = AppendNameUtf8(out, name);
  if (escaped) *escaped = any;
  return out;
}

std::string ToHex(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char byte : bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
  }
  return out;
}

bool FromHex(const std::string& hex, std::string& bytes) {
  if (hex.size() % 2 != 0) return false;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int high = digit(hex[i]);
    int low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    out += static_cast<char>(high * 16 + low);
  }
  bytes = std::move(out);
  return true;
}

EntryPlacement PlaceEntry(const std::string& name) {
  EntryPlacement placement;
  const char* refusal =
      Place(name, [&](std::string_view component) { AppendNameUtf8(placement.components.emplace_back(), component); });
  if (refusal != nullptr) {
    placement.components.clear();
    placement.refusal = refusal;
  }
  return placement;
}

const char* PlaceEntryJoined(const std::string& name, std::string& relative) {
  relative.clear();
  const char* refusal = Place(name, [&](std::string_view component) {
    if (!relative.empty()) relative += '/';
    AppendNameUtf8(relative, component);
  });
  if (refusal != nullptr) relative.clear();
  return refusal;
}

bool MatchPattern(const std::string& pattern, const std::string& name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t starP = std::string::npos;
  std::size_t starN = 0;
  while (n < name.size()) {
    const std::size_t nLength = CharLengthIn(name, n);
    if (p < pattern.size()) {
      // "*" and "?" are ASCII, which never leads a character: their byte
      // alone tells them.
      if (pattern[p] == '*') {
        starP = ++p;
        starN = n;
        continue;
      }
      const std::size_t pLength = pattern[p] == '?' ? 1 : CharLengthIn(pattern, p);
      if (pattern[p] == '?' || CharsEqualNoCase(pattern, p, pLength, name, n, nLength)) {
        p += pLength;
        n += nLength;
        continue;
      }
    }
    if (starP == std::string::npos) return false;
    // Let the last "*" swallow one more character of the name.
    starN += CharLengthIn(name, starN);
    n = starN;
    p = starP;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::filesystem::path Utf8Path(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string PathToUtf8(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace paktool
