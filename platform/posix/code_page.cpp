// Character tests and stepping in code page 932.
#include <cstring>

#include "platform/platform.h"
#include "platform/posix/posix_support.h"

namespace platform {

using posix::CharLength;

namespace {

char* Mutable(const char* p) { return const_cast<char*>(p); }

}  // namespace

bool IsDBCSLeadByte(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

bool IsTrailByte(unsigned char byte) { return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC); }

char* CharNextA(const char* p) { return Mutable(p + CharLength(p)); }

// Walks forward from start one character at a time and returns where the last character before p
// begins, so a trail byte is never taken for a lead. For example, with "A" then a two-byte
// character and p at 3, the result is 1.
char* CharPrevA(const char* start, const char* p) {
  const char* at = start;
  while (at < p && *at != '\0') {
    const char* next = at + CharLength(at);
    if (next >= p) break;
    at = next;
  }
  return Mutable(at);
}

// A null text counts as length 0.
int lstrlenA(const char* text) { return text == nullptr ? 0 : static_cast<int>(std::strlen(text)); }

}  // namespace platform
