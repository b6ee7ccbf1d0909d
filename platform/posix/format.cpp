// Formatted output through glibc's vsnprintf, with Windows' size prefixes
// rewritten to what they mean there: glibc reads %S as a wide string, as
// Windows does, but %hS too, and knows no %ws, %I64d or %I32d.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/posix/posix_support.h"

namespace platform {
namespace {

bool IsInteger(char c) { return c != '\0' && std::strchr("diouxX", c) != nullptr; }

// Copies one conversion from p (just past its "%") into out, its size prefix
// in glibc's spelling; p is left after it.
void RewriteConversion(const char*& p, std::string& out) {
  while (*p != '\0' && std::strchr("-+ #0'", *p) != nullptr) out.push_back(*p++);
  while (*p == '*' || (*p >= '0' && *p <= '9')) out.push_back(*p++);
  if (*p == '.') {
    out.push_back(*p++);
    while (*p == '*' || (*p >= '0' && *p <= '9')) out.push_back(*p++);
  }
  std::string prefix;
  if (std::strncmp(p, "I64", 3) == 0 && IsInteger(p[3])) {
    prefix = "ll";
    p += 3;
  } else if (std::strncmp(p, "I32", 3) == 0 && IsInteger(p[3])) {
    p += 3;
  } else if (*p == 'I' && IsInteger(p[1])) {
    prefix = "z";
    ++p;
  } else if ((*p == 'h' || *p == 'l' || *p == 'w') && p[1] != '\0' && std::strchr("sScC", p[1]) != nullptr) {
    // Windows: h narrows, l and w widen, whatever the letter's case.
    const bool wide = *p != 'h';
    out += wide ? "l" : "";
    out.push_back(static_cast<char>(p[1] == 'S' || p[1] == 's' ? 's' : 'c'));
    p += 2;
    return;
  } else if (*p == 'S' || *p == 'C') {
    // Alone, the capital letters are the wide forms.
    out += *p == 'S' ? "ls" : "lc";
    ++p;
    return;
  }
  out += prefix;
  if (*p != '\0') out.push_back(*p++);
}

}  // namespace

int FormatText(char* buffer, std::size_t size, const char* format, std::va_list arguments) {
  std::string rewritten;
  for (const char* p = format; *p != '\0';) {
    if (*p != '%') {
      const std::size_t length = posix::CharLength(p);
      rewritten.append(p, length);
      p += length;
    } else if (p[1] == '%') {
      rewritten += "%%";
      p += 2;
    } else {
      rewritten.push_back(*p++);
      RewriteConversion(p, rewritten);
    }
  }
  return std::vsnprintf(buffer, size, rewritten.c_str(), arguments);
}

}  // namespace platform
