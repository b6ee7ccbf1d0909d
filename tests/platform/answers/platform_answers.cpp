// platform_answers: puts generated cases to the platform layer and prints its
// answers, one line per case. Built for both backends: under Wine the
// answers are Windows' own, natively the POSIX stand-ins'; the Wine test
// (tests/wine/answers_match_posix.sh) runs both and compares the outputs.
//
//   platform_answers collation SEED COUNT   lstrcmpiA on pairs of texts
//   platform_answers collation-ascii SEED COUNT
//                                           lstrcmpiA on short printable ASCII texts
//   platform_answers profile SEED COUNT     GetPrivateProfileStringA on INI
//                                           files it writes in the current folder
//   platform_answers files                  GetFileAttributesA, FindFirstFileA
//                                           and OpenFile on a tree it makes there
//   platform_answers format SEED COUNT      FormatText with Windows' size
//                                           prefixes, text arguments (wide
//                                           Japanese and Latin-1 among them)
//
// Cases come from a small generator seeded with SEED, so both builds put the
// same cases and a failure can be repeated.
#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

// xorshift: the same numbers on every platform and compiler.
class Generator {
 public:
  explicit Generator(std::uint64_t seed) : state_(seed * 2654435761u + 0x9E3779B97F4A7C15u) {}
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<std::uint32_t>(state_ >> 16);
  }
  std::uint32_t Below(std::uint32_t bound) { return Next() % bound; }

 private:
  std::uint64_t state_;
};

std::string Hex(const std::string& bytes) {
  std::string out;
  char byte[3];
  for (unsigned char c : bytes) {
    std::snprintf(byte, sizeof byte, "%02x", c);
    out += byte;
  }
  return out.empty() ? "-" : out;
}

// Characters of the kinds whose order Windows decides by its own rules: each
// entry is one code page 932 character (or a mark that weighs after one).
const char* const kPieces[] = {
    "a", "A", "b", "B", "c", "z", "Z", "0", "1", "9", "-", "'", ".", "_", " ", "!", "~", "^", "`", "\\", "[", "{",
    "\x82\xa0",                                                              // hiragana a
    "\x83\x41",                                                              // katakana a
    "\xb1",                                                                  // half-width katakana a
    "\x82\x9f",                                                              // small hiragana a
    "\x83\x40",                                                              // small katakana a
    "\xa7",                                                                  // half-width small a
    "\x82\xa9", "\x82\xaa", "\x83\x4a", "\x83\x4b", "\xb6", "\xde", "\xdf",  // ka, ga, KA, GA, half KA, voicing
                                                                             // marks
    "\x83\x94",                                                              // vu
    "\x81\x5b", "\xb0", "\x81\x52", "\x81\x53", "\x81\x54", "\x81\x55", "\x81\x58", "\x81\x5c",  // marks
    "\x81\x4a", "\x81\x4b",                                                                      // voicing marks
    "\x82\x60", "\x82\x81", "\x82\x4f",                                                          // full-width A, a, 0
    "\x81\x46", "\x81\x5d", "\x81\x7c", "\x81\x45", "\x81\x40",  // full-width colon, hyphens, middle dot, space
    "\x88\x9f", "\x8c\x8e", "\x90\xdd", "\x95\x5c", "\x97\x70",  // kanji (0x5C trail)
    "\x87\x40", "\x87\x54", "\x87\x6f", "\x87\x75",              // circled one, roman one, units
    "\xed\x40", "\xfa\x40", "\xf0\x40",                          // extension kanji, roman, user-defined
    "\x80", "\xa0", "\xfd", "\xff", "\x7f", "\x01", "\x1f",      // bytes outside the double-byte
                                                                 // ranges
};
constexpr std::size_t kPieceCount = sizeof kPieces / sizeof kPieces[0];

// One character drawn from the whole code page: a single byte, or a lead
// byte with any second byte (most of them real characters).
std::string AnyCharacter(Generator& random) {
  if (random.Below(3) == 0) {
    const auto byte = static_cast<unsigned char>(1 + random.Below(255));
    if (!platform::IsDBCSLeadByte(byte)) return std::string(1, static_cast<char>(byte));
  }
  const unsigned lead = random.Below(2) == 0 ? 0x81 + random.Below(31) : 0xE0 + random.Below(29);
  const unsigned trail = random.Below(8) == 0 ? 1 + random.Below(255) : 0x40 + random.Below(189);
  return {static_cast<char>(lead), static_cast<char>(trail)};
}

std::string Piece(Generator& random) {
  return random.Below(4) == 0 ? AnyCharacter(random) : kPieces[random.Below(kPieceCount)];
}

std::string Text(Generator& random, std::uint32_t maxPieces) {
  std::string text;
  const std::uint32_t count = random.Below(maxPieces + 1);
  for (std::uint32_t i = 0; i < count; ++i) text += Piece(random);
  // Now and then a lead byte with nothing after it.
  if (random.Below(12) == 0) text.push_back(static_cast<char>(0x81 + random.Below(31)));
  return text;
}

// Bytes of the character at offset: a lead byte takes the byte after it.
std::size_t CharacterLength(const std::string& text, std::size_t offset) {
  if (offset >= text.size()) return 0;
  const bool lead = platform::IsDBCSLeadByte(static_cast<unsigned char>(text[offset]));
  return lead && offset + 1 < text.size() ? 2 : 1;
}

// The character boundary at or before offset.
std::size_t Boundary(const std::string& text, std::size_t offset) {
  std::size_t at = 0;
  while (at < text.size() && at + CharacterLength(text, at) <= offset) at += CharacterLength(text, at);
  return std::min(at, offset);
}

// A second text that differs from the first a little (one piece put in, taken
// out or swapped), so the finer levels of the order decide.
std::string Neighbour(Generator& random, const std::string& text) {
  std::string other = text;
  const std::size_t at = Boundary(other, random.Below(static_cast<std::uint32_t>(other.size()) + 1));
  switch (random.Below(3)) {
    case 0:
      other.insert(at, Piece(random));
      break;
    case 1:
      other.erase(at, CharacterLength(other, at));
      break;
    default:
      other.erase(at, CharacterLength(other, at));
      other.insert(at, Piece(random));
      break;
  }
  return other;
}

int Sign(int value) { return (value > 0) - (value < 0); }

int Collation(std::uint64_t seed, long count) {
  Generator random(seed);
  for (long i = 0; i < count; ++i) {
    const std::string a = Text(random, 6);
    const std::string b = random.Below(3) == 0 ? Text(random, 6) : Neighbour(random, a);
    std::printf("%s %s %d\n", Hex(a).c_str(), Hex(b).c_str(), Sign(platform::lstrcmpiA(a.c_str(), b.c_str())));
  }
  return 0;
}

// Printable ASCII, with the hyphen and apostrophe that Windows' word sort
// passes over, and the digits and symbols it orders by rules of its own.
char AsciiCharacter(Generator& random) {
  static const char kFavoured[] = "-'-'0123456789aAbBzZ_ .!~";
  if (random.Below(2) == 0) return kFavoured[random.Below(sizeof kFavoured - 1)];
  return static_cast<char>(0x20 + random.Below(0x7F - 0x20));
}

std::string AsciiText(Generator& random) {
  std::string text;
  const std::uint32_t count = random.Below(7);
  for (std::uint32_t i = 0; i < count; ++i) text.push_back(AsciiCharacter(random));
  return text;
}

int AsciiCollation(std::uint64_t seed, long count) {
  Generator random(seed);
  for (long i = 0; i < count; ++i) {
    const std::string a = AsciiText(random);
    std::string b;
    if (random.Below(3) == 0) {
      b = AsciiText(random);
    } else {
      // A near neighbour: one character put in, taken out or changed.
      b = a;
      const std::size_t at = random.Below(static_cast<std::uint32_t>(b.size()) + 1);
      const std::uint32_t change = random.Below(3);
      if (change != 0 && at < b.size()) b.erase(at, 1);
      if (change != 1)
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(std::min(at, b.size())), AsciiCharacter(random));
    }
    std::printf("%s %s %d\n", Hex(a).c_str(), Hex(b).c_str(), Sign(platform::lstrcmpiA(a.c_str(), b.c_str())));
  }
  return 0;
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
  std::FILE* file = platform::OpenFile(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

const char* const kLineEnds[] = {"\r\n", "\n", "\r", "\r\r\n", "\n\r", "\r\n\r\n"};

// Section names and keys as the lines spell them, and the names asked for.
const char* const kSections[] = {"\x90\xdd\x92\xe8", "Main", "main", "\x95\x5c", "A B", ""};
const char* const kKeys[] = {"Name", "name", "title", "\x95\x5c\x8e\xa6", "k", "a b"};
const char* const kValues[] = {"v",
                               "\x8d\x60\x82\xcc\x93\x94",
                               "a\x95\x5c"
                               "b",
                               "  x  ",
                               "\"q\"",
                               "",
                               "x=y",
                               "\x82\xa0"};
const char* const kBlanks[] = {"", " ", "  ", "\t", " \t "};

template <typename Item, std::size_t N>
Item Pick(Generator& random, Item const (&items)[N]) {
  return items[random.Below(N)];
}

// An INI text of a few sections, each line ended by a line end of its own.
std::string IniText(Generator& random) {
  std::string text;
  const std::uint32_t sections = 1 + random.Below(3);
  for (std::uint32_t s = 0; s < sections; ++s) {
    text += Pick(random, kBlanks);
    text += "[";
    text += Pick(random, kBlanks);
    text += Pick(random, kSections);
    text += Pick(random, kBlanks);
    text += "]";
    text += Pick(random, kLineEnds);
    const std::uint32_t lines = random.Below(5);
    for (std::uint32_t l = 0; l < lines; ++l) {
      text += Pick(random, kBlanks);
      text += Pick(random, kKeys);
      text += Pick(random, kBlanks);
      text += "=";
      text += Pick(random, kBlanks);
      text += Pick(random, kValues);
      text += Pick(random, kBlanks);
      text += Pick(random, kLineEnds);
    }
  }
  if (random.Below(2) == 0) text.erase(text.find_last_not_of("\r\n") + 1);
  return text;
}

int Profile(std::uint64_t seed, long count) {
  Generator random(seed);
  for (long i = 0; i < count; ++i) {
    // A file of its own per case: Windows keeps profile files it has read.
    const std::string name = ".\\case" + std::to_string(seed) + "_" + std::to_string(i) + ".ini";
    const std::string text = IniText(random);
    if (!WriteBytes(name, text)) return 1;
    for (int query = 0; query < 4; ++query) {
      const char* section = random.Below(8) == 0 ? nullptr : Pick(random, kSections);
      const char* key = random.Below(8) == 0 ? nullptr : Pick(random, kKeys);
      const platform::DWORD size = random.Below(2) == 0 ? 64 : 1 + random.Below(8);
      char buffer[64];
      std::memset(buffer, '#', sizeof buffer);
      const platform::DWORD copied =
          platform::GetPrivateProfileStringA(section, key, "dflt", buffer, size, name.c_str());
      // What a caller reads: the count, and the bytes up to it and its NUL.
      const std::size_t shown = std::min<std::size_t>(copied + 1, size);
      std::printf("%s %s %s %lu %lu %s\n", Hex(text).c_str(), section ? Hex(section).c_str() : "null",
                  key ? Hex(key).c_str() : "null", static_cast<unsigned long>(size), static_cast<unsigned long>(copied),
                  Hex(std::string(buffer, shown)).c_str());
    }
  }
  return 0;
}

// Paths asked about: "d" is a folder holding "f.ini", "e" an empty folder.
const char* const kPaths[] = {
    "d",          "d\\f.ini",     "d/f.ini",     "d\\f.ini.", "d\\f.ini..",
    "d\\f.ini ",  "d\\f.ini . .", "d.\\f.ini",   "d \\f.ini", "d\\F.INI",
    "d\\g.ini",   "x\\f.ini",     "x\\y\\f.ini", "d\\*.ini",  "d\\f?ini",
    "d\\f.in*",   "d\\",          "e",           "e\\",       "e.",
    "d\\f.ini:s", "d\\f<.ini",    "d\\f\".ini",  "d\\f|.ini", "d\\\x95\x5c.ini",
};

int Files() {
  if (!platform::CreateDirectoryA("d") || !platform::CreateDirectoryA("e")) return 1;
  if (!WriteBytes("d\\f.ini", "[s]\r\nk=v\r\n") || !WriteBytes("d\\\x95\x5c.ini", "x")) return 1;
  for (const char* path : kPaths) {
    platform::SetLastError(0);
    const platform::DWORD attributes = platform::GetFileAttributesA(path);
    const platform::DWORD attributesError = platform::GetLastError();
    platform::SetLastError(0);
    std::FILE* file = platform::OpenFile(path, "rb");
    const platform::DWORD openError = platform::GetLastError();
    if (file != nullptr) std::fclose(file);
    platform::FindData found;
    platform::SetLastError(0);
    platform::FindHandle find = platform::FindFirstFileA(path, &found);
    const platform::DWORD findError = platform::GetLastError();
    const bool listed = find != platform::INVALID_FIND_HANDLE;
    if (listed) platform::FindClose(find);
    std::printf("%s attributes=%lx error=%lu open=%s error=%lu find=%s error=%lu\n", Hex(path).c_str(),
                static_cast<unsigned long>(attributes),
                static_cast<unsigned long>(attributes == platform::INVALID_FILE_ATTRIBUTES ? attributesError : 0),
                file != nullptr ? "yes" : "no", static_cast<unsigned long>(file != nullptr ? 0 : openError),
                listed ? Hex(found.fileName).c_str() : "-", static_cast<unsigned long>(listed ? 0 : findError));
  }
  return 0;
}

// One formatted answer: the format, the count FormatText gives and the bytes
// it writes.
void Answer(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::va_list again;
  va_copy(again, arguments);
  const int needed = platform::FormatText(nullptr, 0, format, arguments);
  va_end(arguments);
  std::string written;
  if (needed >= 0) {
    std::vector<char> buffer(static_cast<std::size_t>(needed) + 1);
    platform::FormatText(buffer.data(), buffer.size(), format, again);
    written.assign(buffer.data(), static_cast<std::size_t>(needed));
  }
  va_end(again);
  std::printf("%s %d %s\n", Hex(format).c_str(), needed, Hex(written).c_str());
}

// The conversion's arguments: a width and a precision when the format takes
// them as "*", then the value.
template <typename Value>
void AnswerWith(const std::string& format, bool widthStar, int width, bool precisionStar, int precision, Value value) {
  if (widthStar && precisionStar) {
    Answer(format.c_str(), width, precision, value);
  } else if (widthStar) {
    Answer(format.c_str(), width, value);
  } else if (precisionStar) {
    Answer(format.c_str(), precision, value);
  } else {
    Answer(format.c_str(), value);
  }
}

const wchar_t* const kWideTexts[] = {L"",     L"abc",   L"日本語", L"表示ソフト", L"ｶﾀｶﾅ",        L"a表b",
                                     L"①Ⅰ㍉", L"ゔ～−", nullptr,   L"caf\u00e9",  L"\u00ff\u0100"};
const wchar_t kWideCharacters[] = {L'a', L'表', L'ｱ', L'①', L'ソ', L'\\', L'\u00e9', L'\u0100', L'\u0080'};
const char* const kNarrowTexts[] = {"", "abc", "日本語", "表示", "ｶﾅ", nullptr};
const int kNarrowCharacters[] = {'a', 'Z', 0xB1, '\\'};
const long long kIntegers[] = {0, 1, -1, 42, -123456, 70000, 2147483647, -2147483647 - 1};
const long long kLargeIntegers[] = {5000000000LL, -5000000000LL, 0x123456789abLL, -1};

int Formats(std::uint64_t seed, long count) {
  static const char* const kWideStrings[] = {"ls", "S", "lS", "ws", "wS"};
  static const char* const kNarrowStrings[] = {"hs", "hS", "s"};
  static const char* const kWideChars[] = {"lc", "C", "wc", "lC", "wC"};
  static const char* const kNarrowChars[] = {"hc", "hC", "c"};
  static const char* const kInt[] = {"d", "i", "u", "x", "X", "o", "I32d", "I32u", "I32x", "hd", "hu", "hx"};
  static const char* const kInt64[] = {"I64d", "I64u", "I64x", "I64X", "lld", "llu", "llx"};
  static const char* const kSize[] = {"Id", "Iu", "Ix", "IX"};
  static const char* const kLong[] = {"ld", "lu", "lx"};
  static const char* const kFlags[] = {"", "", "-", "0", "-0"};
  static const char* const kAround[] = {"", "x", "表", "[", "ｱ"};
  Generator random(seed);
  for (long i = 0; i < count; ++i) {
    const std::uint32_t kind = random.Below(8);
    const bool character = kind == 2 || kind == 3;
    // Flags, width ("*" now and then, negative too) and precision.
    std::string format = Pick(random, kAround);
    format += "%";
    format += Pick(random, kFlags);
    const bool widthStar = random.Below(5) == 0;
    const int width = static_cast<int>(random.Below(13)) - (widthStar ? 6 : 0);
    if (widthStar) {
      format += "*";
    } else if (random.Below(2) == 0) {
      format += std::to_string(width);
    }
    // A precision of a character is not asked: Wine applies it, Windows'
    // runtime ignores it.
    const bool precisionStar = !character && random.Below(6) == 0;
    const int precision = static_cast<int>(random.Below(8)) - (precisionStar ? 2 : 0);
    if (precisionStar) {
      format += ".*";
    } else if (!character && random.Below(3) == 0) {
      format += "." + std::to_string(precision);
    }
    switch (kind) {
      case 0:
      case 1:
        format += Pick(random, kWideStrings);
        format += Pick(random, kAround);
        AnswerWith(format, widthStar, width, precisionStar, precision, Pick(random, kWideTexts));
        break;
      case 2: {
        // Nothing after it: a wide character without a narrow form writes
        // nothing on Windows, where Wine writes its padding uncounted.
        format += Pick(random, kWideChars);
        const wchar_t c = kWideCharacters[random.Below(sizeof kWideCharacters / sizeof kWideCharacters[0])];
        AnswerWith(format, widthStar, width, precisionStar, precision, static_cast<std::wint_t>(c));
        break;
      }
      case 3:
        format += Pick(random, kNarrowChars);
        AnswerWith(format, widthStar, width, precisionStar, precision,
                   kNarrowCharacters[random.Below(sizeof kNarrowCharacters / sizeof kNarrowCharacters[0])]);
        break;
      case 4:
        format += Pick(random, kNarrowStrings);
        AnswerWith(format, widthStar, width, precisionStar, precision, Pick(random, kNarrowTexts));
        break;
      case 5: {
        const char* letters = Pick(random, kInt);
        format += letters;
        const long long value = kIntegers[random.Below(sizeof kIntegers / sizeof kIntegers[0])];
        AnswerWith(format, widthStar, width, precisionStar, precision, static_cast<int>(value));
        break;
      }
      case 6: {
        format += Pick(random, kInt64);
        AnswerWith(format, widthStar, width, precisionStar, precision,
                   kLargeIntegers[random.Below(sizeof kLargeIntegers / sizeof kLargeIntegers[0])]);
        break;
      }
      default: {
        // I is the pointer's size on both; l is long, 32 bits on Windows,
        // so its values stay within 32 bits.
        const long long value = kIntegers[random.Below(sizeof kIntegers / sizeof kIntegers[0])];
        if (random.Below(2) == 0) {
          format += Pick(random, kSize);
          AnswerWith(format, widthStar, width, precisionStar, precision, static_cast<std::ptrdiff_t>(value));
        } else {
          const char* letters = Pick(random, kLong);
          format += letters;
          // A negative long is 32 bits of ones on Windows, 64 here.
          const long long shown = letters[1] != 'd' && value < 0 ? -(value + 1) : value;
          AnswerWith(format, widthStar, width, precisionStar, precision, static_cast<long>(shown));
        }
        break;
      }
    }
  }
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: platform_answers collation|collation-ascii|profile|format SEED COUNT, or platform_answers "
               "files\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string what = argv[1];
  if (what == "collation" && argc == 4) return Collation(std::strtoull(argv[2], nullptr, 10), std::atol(argv[3]));
  if (what == "profile" && argc == 4) return Profile(std::strtoull(argv[2], nullptr, 10), std::atol(argv[3]));
  if (what == "collation-ascii" && argc == 4) {
    return AsciiCollation(std::strtoull(argv[2], nullptr, 10), std::atol(argv[3]));
  }
  if (what == "format" && argc == 4) return Formats(std::strtoull(argv[2], nullptr, 10), std::atol(argv[3]));
  if (what == "files" && argc == 2) return Files();
  return Usage();
}
