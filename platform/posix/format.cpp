// Formatted output as Windows' runtime formats, one conversion at a time:
// each argument is taken with the size Windows' prefix gives it (h narrows,
// l and w widen, %S and %C alone are wide, I64, I32 and I size integers);
// numbers go to glibc's formatter alone, text is written here as Windows
// writes it (its padding, its "(null)", its C-locale wide characters).
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/platform.h"
#include "platform/posix/posix_support.h"

namespace platform {
namespace {

enum class Size { kDefault, kChar, kShort, kLong, kLongLong, kSizeT, kIntMax, kPtrDiff, kLongDouble, kWide };

// A number of the format, saturated far above what any int can count.
constexpr long kTooLarge = static_cast<long>(INT_MAX) + 1;

// One conversion as the format spells it.
struct Conversion {
  bool left = false, plus = false, space = false, alternate = false, zero = false;
  bool widthStar = false;
  long width = -1;  // -1: none
  bool precisionStar = false;
  long precision = -1;  // -1: none
  Size size = Size::kDefault;
  char letter = '\0';
};

long ReadNumber(const char*& p) {
  long value = 0;
  while (*p >= '0' && *p <= '9') value = std::min(kTooLarge, value * 10 + (*p++ - '0'));
  return value;
}

// Reads the conversion after a "%" at p; false when the format ends inside
// it. p is left after it.
bool Parse(const char*& p, Conversion& c) {
  for (;; ++p) {
    if (*p == '-') {
      c.left = true;
    } else if (*p == '+') {
      c.plus = true;
    } else if (*p == ' ') {
      c.space = true;
    } else if (*p == '#') {
      c.alternate = true;
    } else if (*p == '0') {
      c.zero = true;
    } else {
      break;
    }
  }
  if (*p == '*') {
    c.widthStar = true;
    ++p;
  } else if (*p >= '0' && *p <= '9') {
    c.width = ReadNumber(p);
  }
  if (*p == '.') {
    ++p;
    if (*p == '*') {
      c.precisionStar = true;
      ++p;
    } else {
      c.precision = ReadNumber(p);
    }
  }
  struct Prefix {
    const char* text;
    Size size;
  };
  // Longest first: I64 before I, hh before h, ll before l.
  static const Prefix kPrefixes[] = {{"I64", Size::kLongLong}, {"I32", Size::kDefault}, {"I", Size::kSizeT},
                                     {"hh", Size::kChar},      {"h", Size::kShort},     {"ll", Size::kLongLong},
                                     {"l", Size::kLong},       {"w", Size::kWide},      {"L", Size::kLongDouble},
                                     {"j", Size::kIntMax},     {"z", Size::kSizeT},     {"t", Size::kPtrDiff}};
  for (const Prefix& prefix : kPrefixes) {
    const std::size_t length = std::strlen(prefix.text);
    if (std::strncmp(p, prefix.text, length) == 0) {
      c.size = prefix.size;
      p += length;
      break;
    }
  }
  if (*p == '\0') return false;
  c.letter = *p++;
  return true;
}

// What Windows reads for %s, %S, %c and %C: h narrows, l and w widen, and
// without a prefix the capital letter is the wide one.
bool IsWide(const Conversion& c) {
  if (c.size == Size::kShort) return false;
  if (c.size == Size::kLong || c.size == Size::kWide) return true;
  return c.letter == 'S' || c.letter == 'C';
}

// The caller's buffer: what fits is written, everything is counted. Nothing
// is allocated, so formatting costs the caller no allocation of its own.
class Output {
 public:
  Output(char* buffer, std::size_t size) : buffer_(buffer), size_(size) {}

  void Put(const char* bytes, std::size_t count) {
    if (total_ + 1 < size_) std::memcpy(buffer_ + total_, bytes, std::min(count, size_ - 1 - total_));
    total_ += count;
  }
  void Fill(char c, std::size_t count) {
    if (total_ + 1 < size_) std::memset(buffer_ + total_, c, std::min(count, size_ - 1 - total_));
    total_ += count;
  }
  // glibc's formatter on one value, straight into the room left.
  template <typename Value>
  bool Print(const char* directive, Value value) {
    const std::size_t room = total_ < size_ ? size_ - total_ : 0;
    const int n = std::snprintf(room != 0 ? buffer_ + total_ : nullptr, room, directive, value);
    if (n < 0) return false;
    total_ += static_cast<std::size_t>(n);
    return true;
  }
  void Terminate() {
    if (size_ != 0) buffer_[std::min(total_, size_ - 1)] = '\0';
  }
  std::size_t total() const { return total_; }

 private:
  char* buffer_;
  std::size_t size_;
  std::size_t total_ = 0;
};

// Width padding before (right-aligned) or after text of length characters:
// Windows' runtime pads text with "0" under the "0" flag, glibc with blanks.
void PadBefore(Output& out, const Conversion& c, std::size_t length) {
  if (!c.left && c.width > 0 && static_cast<std::size_t>(c.width) > length) {
    out.Fill(c.zero ? '0' : ' ', static_cast<std::size_t>(c.width) - length);
  }
}
void PadAfter(Output& out, const Conversion& c, std::size_t length) {
  if (c.left && c.width > 0 && static_cast<std::size_t>(c.width) > length) {
    out.Fill(' ', static_cast<std::size_t>(c.width) - length);
  }
}

// Narrow text: at most precision bytes (negative: all).
void PutNarrow(Output& out, const char* text, const Conversion& c) {
  const std::size_t length = c.precision < 0 ? std::strlen(text) : strnlen(text, static_cast<std::size_t>(c.precision));
  PadBefore(out, c, length);
  out.Put(text, length);
  PadAfter(out, c, length);
}

// Windows' runtime writes wide text with wctomb of its locale, which for a
// program that never calls setlocale is "C": a character up to U+00FF is
// the byte of that value, any other has no narrow form.
bool HasNarrowForm(wchar_t c) { return static_cast<std::uint32_t>(c) <= 0xFF; }

// Wide text: at most precision characters (negative: all). False when one of
// them has no narrow form: Windows' runtime then fails the whole call.
bool PutWide(Output& out, const wchar_t* text, const Conversion& c) {
  std::size_t length = 0;
  while (text[length] != L'\0' && (c.precision < 0 || length < static_cast<std::size_t>(c.precision))) {
    if (!HasNarrowForm(text[length])) return false;
    ++length;
  }
  PadBefore(out, c, length);
  for (std::size_t i = 0; i < length; ++i) {
    const char byte = static_cast<char>(text[i]);
    out.Put(&byte, 1);
  }
  PadAfter(out, c, length);
  return true;
}

// One character; a wide one without a narrow form writes nothing, padding
// included, and the call goes on (Windows' runtime does the same).
void PutCharacter(Output& out, std::uint32_t character, bool wide, const Conversion& c) {
  if (wide && character > 0xFF) return;
  const char byte = static_cast<char>(character);
  PadBefore(out, c, 1);
  out.Put(&byte, 1);
  PadAfter(out, c, 1);
}

// Windows' runtime fills an integer with zeros to its width under the "0"
// flag even when a precision is given, where glibc drops the flag: the same
// digits come from glibc as a precision of the width less the sign or "0x".
void ZeroFillAsWindows(Conversion& c, std::size_t prefix) {
  if (!c.zero || c.left || c.precision < 0 || c.width <= 0) return;
  c.precision = std::max(c.precision, c.width - static_cast<long>(prefix));
}

// The conversion for glibc: its flags, width and precision as numbers, then
// length (glibc's spelling) and letter.
void Directive(const Conversion& c, const char* length, char letter, char (&directive)[48]) {
  char* at = directive;
  *at++ = '%';
  if (c.left) *at++ = '-';
  if (c.plus) *at++ = '+';
  if (c.space) *at++ = ' ';
  if (c.alternate) *at++ = '#';
  if (c.zero) *at++ = '0';
  if (c.width > 0) at += std::snprintf(at, 12, "%ld", c.width);
  if (c.precision >= 0) at += std::snprintf(at, 13, ".%ld", c.precision);
  while (*length != '\0') *at++ = *length++;
  *at++ = letter;
  *at = '\0';
}

// Formats one conversion, taking its arguments; false when it cannot be.
bool FormatOne(Output& out, Conversion& c, std::va_list& arguments) {
  if (c.widthStar) {
    const int width = va_arg(arguments, int);
    // A negative width from the arguments is a "-" flag and the width.
    if (width < 0) c.left = true;
    c.width = width < 0 ? -static_cast<long>(width) : width;
  }
  if (c.precisionStar) {
    const int precision = va_arg(arguments, int);
    c.precision = precision < 0 ? -1 : precision;
  }
  // What no int can count cannot be formatted, on Windows as in glibc.
  if (c.width >= kTooLarge || c.precision >= kTooLarge) return false;
  char directive[48];
  switch (c.letter) {
    case 'd':
    case 'i': {
      long long value = 0;
      switch (c.size) {
        case Size::kChar:
          value = static_cast<signed char>(va_arg(arguments, int));
          break;
        case Size::kShort:
          value = static_cast<short>(va_arg(arguments, int));
          break;
        case Size::kLong:
          value = va_arg(arguments, long);
          break;
        case Size::kLongLong:
        case Size::kLongDouble:
          value = va_arg(arguments, long long);
          break;
        case Size::kSizeT:
        case Size::kPtrDiff:
          value = va_arg(arguments, std::ptrdiff_t);
          break;
        case Size::kIntMax:
          value = va_arg(arguments, std::intmax_t);
          break;
        default:
          value = va_arg(arguments, int);
          break;
      }
      ZeroFillAsWindows(c, value < 0 || c.plus || c.space ? 1 : 0);
      Directive(c, "ll", c.letter, directive);
      return out.Print(directive, value);
    }
    case 'o':
    case 'u':
    case 'x':
    case 'X': {
      unsigned long long value = 0;
      switch (c.size) {
        case Size::kChar:
          value = static_cast<unsigned char>(va_arg(arguments, unsigned));
          break;
        case Size::kShort:
          value = static_cast<unsigned short>(va_arg(arguments, unsigned));
          break;
        case Size::kLong:
          value = va_arg(arguments, unsigned long);
          break;
        case Size::kLongLong:
        case Size::kLongDouble:
          value = va_arg(arguments, unsigned long long);
          break;
        case Size::kSizeT:
        case Size::kPtrDiff:
          value = va_arg(arguments, std::size_t);
          break;
        case Size::kIntMax:
          value = va_arg(arguments, std::uintmax_t);
          break;
        default:
          value = va_arg(arguments, unsigned);
          break;
      }
      ZeroFillAsWindows(c, c.alternate && value != 0 && (c.letter == 'x' || c.letter == 'X') ? 2 : 0);
      Directive(c, "ll", c.letter, directive);
      return out.Print(directive, value);
    }
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      if (c.size == Size::kLongDouble) {
        Directive(c, "L", c.letter, directive);
        return out.Print(directive, va_arg(arguments, long double));
      }
      Directive(c, "", c.letter, directive);
      return out.Print(directive, va_arg(arguments, double));
    case 'p':
      Directive(c, "", 'p', directive);
      return out.Print(directive, va_arg(arguments, void*));
    case 'c':
    case 'C':
      // A wide character comes promoted to wint_t, a narrow one to int.
      PutCharacter(out, va_arg(arguments, unsigned), IsWide(c), c);
      return true;
    case 's':
    case 'S': {
      if (IsWide(c)) {
        const wchar_t* wide = va_arg(arguments, const wchar_t*);
        return PutWide(out, wide != nullptr ? wide : L"(null)", c);
      }
      const char* text = va_arg(arguments, const char*);
      PutNarrow(out, text != nullptr ? text : "(null)", c);
      return true;
    }
    case 'n': {
      void* target = va_arg(arguments, void*);
      const auto count = static_cast<long long>(out.total());
      switch (c.size) {
        case Size::kChar:
          *static_cast<signed char*>(target) = static_cast<signed char>(count);
          break;
        case Size::kShort:
          *static_cast<short*>(target) = static_cast<short>(count);
          break;
        case Size::kLong:
          *static_cast<long*>(target) = static_cast<long>(count);
          break;
        case Size::kLongLong:
          *static_cast<long long*>(target) = count;
          break;
        default:
          *static_cast<int*>(target) = static_cast<int>(count);
          break;
      }
      return true;
    }
    default:
      // No conversion Windows knows: the letter is written as it stands.
      out.Put(&c.letter, 1);
      return true;
  }
}

}  // namespace

int FormatText(char* buffer, std::size_t size, const char* format, std::va_list arguments) {
  Output out(buffer, size);
  std::va_list taken;
  va_copy(taken, arguments);
  bool formatted = true;
  for (const char* p = format; *p != '\0';) {
    if (*p != '%') {
      const std::size_t length = posix::CharLength(p);
      out.Put(p, length);
      p += length;
      continue;
    }
    ++p;
    if (*p == '%') {
      out.Put("%", 1);
      ++p;
      continue;
    }
    Conversion conversion;
    // A conversion cut off by the end of the format writes nothing.
    if (!Parse(p, conversion)) break;
    formatted = FormatOne(out, conversion, taken);
    if (!formatted) break;
  }
  va_end(taken);
  out.Terminate();
  if (!formatted || out.total() > static_cast<std::size_t>(INT_MAX)) return -1;
  return static_cast<int>(out.total());
}

}  // namespace platform
