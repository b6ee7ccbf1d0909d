// lstrcmpiA: Windows' word sort of code page 932 texts, case ignored, built
// from the sort keys Windows gives each character (collation_table.inc).
//
// Windows orders two texts as memcmp orders their sort keys, and a text's key
// is its characters' weights gathered level by level:
//   primary 01 diacritic 01 case 01 kana 01 special 00
// - primary: each character's weights in turn (two bytes each, three for some
//   scripts). Hyphen, apostrophe and the control characters have none: they
//   go to the special level, so they only decide between otherwise equal texts.
// - diacritic, case: one byte per weight unit (2 when plain), trailing 2s
//   dropped. A voiced-sound mark adds its diacritic to the character before it.
// - kana: present when the text holds kana; four rows (small kana, repeat
//   marks, hiragana or katakana, width), each with its plain value dropped
//   from the end: small FF repeat 02 type FF width FF.
// - special: per ignored character, 0xFFFF minus half the primary bytes
//   before it, then its two weight bytes.
// A prolonged-sound or repeat mark takes its weights from the kana before it
// (measured for every kana), repeats any other character before it, and
// stands for itself at the start.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/posix_support.h"

namespace platform {
namespace {

struct MeasuredCharacter {
  std::uint16_t code;
  std::uint8_t caseUnits;       // bytes the character adds to the case level
  std::uint8_t diacriticUnits;  // ... and to the diacritic level
  const char* key;              // its sort key alone, hex, without the final NUL
};

struct MeasuredMark {
  std::uint16_t base;  // a kana
  std::uint16_t mark;  // a repeat or prolonged-sound mark after it
  const char* key;     // the sort key of the two
};

#include "platform/posix/collation_table.inc"

constexpr unsigned char kPlainWeight = 2;
constexpr unsigned char kPlainSmall = 0xC6;
constexpr unsigned char kPlainRepeat = 0x03;
constexpr unsigned char kPlainType = 0xE4;
constexpr unsigned char kPlainWidth = 0xC5;
constexpr unsigned char kSeparator = 0x01;
constexpr unsigned char kRowEnd = 0xFF;
constexpr unsigned char kRepeatRowEnd = 0x02;
// The script of punctuation: a mark that repeats a hyphen gives it this
// primary weight with the hyphen's own weight.
constexpr unsigned char kPunctuationScript = 0x06;

// One character's share of each level.
struct Weights {
  std::string primary;
  std::string diacritic;  // one byte per weight unit (none for some scripts)
  std::string caseLevel;  // one byte per weight unit
  std::string special;    // two bytes for an ignored character, else empty
  bool kana = false;
  unsigned char small = kPlainSmall;
  unsigned char repeat = kPlainRepeat;
  unsigned char type = kPlainType;
  unsigned char width = kPlainWidth;
  bool mark = false;             // weighs after the character before it
  unsigned char nonspacing = 0;  // diacritic added to the character before
};

std::string FromHex(const char* hex) {
  std::string bytes;
  const auto digit = [](char c) { return static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10); };
  for (const char* p = hex; p[0] != '\0' && p[1] != '\0'; p += 2) {
    bytes.push_back(static_cast<char>(digit(p[0]) * 16 + digit(p[1])));
  }
  return bytes;
}

std::vector<std::string> Levels(const std::string& key) {
  std::vector<std::string> levels(1);
  for (char byte : key) {
    if (byte == kSeparator && levels.size() < 5) {
      levels.emplace_back();
    } else {
      levels.back().push_back(byte);
    }
  }
  levels.resize(5);
  return levels;
}

unsigned char At(const std::string& row, std::size_t index, unsigned char plain) {
  return index < row.size() ? static_cast<unsigned char>(row[index]) : plain;
}

// The kana level's four rows (small FF repeat 02 type FF width FF).
struct KanaRows {
  std::string small;
  std::string repeat;
  std::string type;
  std::string width;
};

KanaRows SplitKana(const std::string& level) {
  KanaRows rows;
  std::vector<std::string> parts(1);
  for (char byte : level) {
    if (static_cast<unsigned char>(byte) == kRowEnd) {
      parts.emplace_back();
    } else {
      parts.back().push_back(byte);
    }
  }
  parts.resize(3);
  rows.small = parts[0];
  const std::size_t end = parts[1].find(static_cast<char>(kRepeatRowEnd));
  rows.repeat = parts[1].substr(0, end);
  rows.type = end == std::string::npos ? std::string() : parts[1].substr(end + 1);
  rows.width = parts[2];
  return rows;
}

std::string Padded(const std::string& row, std::size_t units) {
  std::string padded = row;
  if (padded.size() < units) padded.resize(units, static_cast<char>(kPlainWeight));
  return padded;
}

Weights ParseCharacter(const MeasuredCharacter& measured) {
  const std::vector<std::string> levels = Levels(FromHex(measured.key));
  Weights weights;
  weights.primary = levels[0];
  weights.mark = levels[0] == "\xff\xff";
  if (levels[0].empty() && levels[4].empty() && !levels[1].empty()) {
    weights.nonspacing = static_cast<unsigned char>(levels[1][0]);
    return weights;
  }
  weights.diacritic = Padded(levels[1], measured.diacriticUnits);
  weights.caseLevel = Padded(levels[2], measured.caseUnits);
  if (levels[4].size() >= 4) weights.special = levels[4].substr(2, 2);
  if (!levels[3].empty()) {
    const KanaRows rows = SplitKana(levels[3]);
    weights.kana = true;
    weights.small = At(rows.small, 0, kPlainSmall);
    weights.repeat = At(rows.repeat, 0, kPlainRepeat);
    weights.type = At(rows.type, 0, kPlainType);
    weights.width = At(rows.width, 0, kPlainWidth);
  }
  return weights;
}

// The mark's share of the key of kana base followed by the mark.
Weights ParseMark(const Weights& base, const char* key) {
  const std::vector<std::string> levels = Levels(FromHex(key));
  Weights weights;
  weights.primary = levels[0].substr(std::min(base.primary.size(), levels[0].size()));
  weights.diacritic.assign(1, static_cast<char>(At(levels[1], base.diacritic.size(), kPlainWeight)));
  weights.caseLevel.assign(1, static_cast<char>(At(levels[2], base.caseLevel.size(), kPlainWeight)));
  const KanaRows rows = SplitKana(levels[3]);
  weights.kana = true;
  weights.small = At(rows.small, 1, kPlainSmall);
  weights.repeat = At(rows.repeat, 1, kPlainRepeat);
  weights.type = At(rows.type, 1, kPlainType);
  weights.width = At(rows.width, 1, kPlainWidth);
  return weights;
}

struct Table {
  std::unordered_map<unsigned, Weights> characters;
  std::unordered_map<unsigned, Weights> marks;  // base * 0x10000 + mark
  Weights fallback;

  Table() {
    fallback = ParseCharacter({0, 1, 1, kDefaultCharacterKey});
    for (const MeasuredCharacter& measured : kMeasuredCharacters) {
      characters.emplace(measured.code, ParseCharacter(measured));
    }
    for (const MeasuredMark& measured : kMeasuredMarks) {
      marks.emplace(measured.base * 0x10000u + measured.mark, ParseMark(Of(measured.base), measured.key));
    }
  }

  const Weights& Of(unsigned code) const {
    const auto found = characters.find(code);
    return found != characters.end() ? found->second : fallback;
  }
};

const Table& TheTable() {
  static const Table table;
  return table;
}

// A mark after a character that is not kana repeats its primary and
// diacritic weights, with a plain case weight; an ignored character is
// repeated as a weighed one. After a character of several weight units (an
// expansion such as a unit sign) the mark stands for itself, as at the start.
Weights Repeated(const Weights& previous, const Weights& mark) {
  Weights weights;
  if (!previous.special.empty()) {
    weights.primary = std::string{static_cast<char>(kPunctuationScript), previous.special[0]};
    weights.diacritic.assign(1, static_cast<char>(kPlainWeight));
  } else if (previous.caseLevel.size() == 1) {
    weights.primary = previous.primary;
    weights.diacritic = previous.diacritic;
  } else {
    return mark;
  }
  weights.caseLevel.assign(1, static_cast<char>(kPlainWeight));
  return weights;
}

void AppendStripped(std::string* key, const std::string& row, unsigned char plain) {
  std::size_t size = row.size();
  while (size > 0 && static_cast<unsigned char>(row[size - 1]) == plain) --size;
  key->append(row, 0, size);
}

std::string SortKey(const char* text) {
  const Table& table = TheTable();
  std::string primary;
  std::string diacritic;
  std::string caseLevel;
  std::string special;
  KanaRows kana;
  bool anyKana = false;
  bool havePrevious = false;
  Weights previous;       // the weights of the character before, as used
  unsigned kanaBase = 0;  // the kana a run of marks after it refers to, or 0
  for (const char* p = text; *p != '\0'; p += posix::CharLength(p)) {
    const unsigned code = posix::CharValue(p);
    Weights weights = table.Of(code);
    if (weights.nonspacing != 0) {
      if (!diacritic.empty()) {
        diacritic.back() = static_cast<char>(static_cast<unsigned char>(diacritic.back()) + weights.nonspacing);
      } else {
        diacritic.push_back(static_cast<char>(weights.nonspacing));
      }
      continue;
    }
    if (weights.mark && havePrevious) {
      const auto found = kanaBase != 0 ? table.marks.find(kanaBase * 0x10000u + code) : table.marks.end();
      weights = found != table.marks.end() ? found->second : Repeated(previous, weights);
    } else if (weights.kana && !weights.mark) {
      kanaBase = code;
    } else if (!weights.mark) {
      kanaBase = 0;
    }
    if (!weights.special.empty()) {
      const unsigned position = 0xFFFFu - static_cast<unsigned>(primary.size() / 2);
      special.push_back(static_cast<char>(position >> 8));
      special.push_back(static_cast<char>(position & 0xFF));
      special.append(weights.special);
    }
    primary.append(weights.primary);
    diacritic.append(weights.diacritic);
    caseLevel.append(weights.caseLevel);
    if (weights.kana) {
      anyKana = true;
      kana.small.push_back(static_cast<char>(weights.small));
      kana.repeat.push_back(static_cast<char>(weights.repeat));
      kana.type.push_back(static_cast<char>(weights.type));
      kana.width.push_back(static_cast<char>(weights.width));
    }
    previous = weights;
    havePrevious = true;
  }
  std::string key = primary;
  key.push_back(static_cast<char>(kSeparator));
  AppendStripped(&key, diacritic, kPlainWeight);
  key.push_back(static_cast<char>(kSeparator));
  AppendStripped(&key, caseLevel, kPlainWeight);
  key.push_back(static_cast<char>(kSeparator));
  if (anyKana) {
    AppendStripped(&key, kana.small, kPlainSmall);
    key.push_back(static_cast<char>(kRowEnd));
    AppendStripped(&key, kana.repeat, kPlainRepeat);
    key.push_back(static_cast<char>(kRepeatRowEnd));
    AppendStripped(&key, kana.type, kPlainType);
    key.push_back(static_cast<char>(kRowEnd));
    AppendStripped(&key, kana.width, kPlainWidth);
    key.push_back(static_cast<char>(kRowEnd));
  }
  key.push_back(static_cast<char>(kSeparator));
  key.append(special);
  return key;
}

}  // namespace

int lstrcmpiA(const char* a, const char* b) {
  // Windows puts a null pointer before every text and two null pointers level.
  if (a == nullptr || b == nullptr) return (a != nullptr) - (b != nullptr);
  const std::string keyA = SortKey(a);
  const std::string keyB = SortKey(b);
  const int order = std::memcmp(keyA.data(), keyB.data(), std::min(keyA.size(), keyB.size()));
  if (order != 0) return order < 0 ? -1 : 1;
  return keyA.size() < keyB.size() ? -1 : (keyA.size() > keyB.size() ? 1 : 0);
}

}  // namespace platform
