// Formatted output through the runtime's own _vsnprintf, whose size prefixes
// are Windows' (MinGW's C99 formatter reads %hS and %ws otherwise).
#include <cstdio>

#include "platform/win32/win32_support.h"

namespace platform {

int FormatText(char* buffer, std::size_t size, const char* format, std::va_list arguments) {
  std::va_list measure;
  va_copy(measure, arguments);
  const int needed = _vscprintf(format, measure);
  va_end(measure);
  if (needed < 0 || size == 0) return needed;
  // _vsnprintf leaves a full buffer without its NUL: keep a byte for it.
  const int written = _vsnprintf(buffer, size - 1, format, arguments);
  buffer[written < 0 ? size - 1 : static_cast<std::size_t>(written)] = '\0';
  return needed;
}

}  // namespace platform
