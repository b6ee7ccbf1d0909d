// Consoles on POSIX: isatty, streams are always binary, and terminals take
// UTF-8 bytes.
#include <unistd.h>

#include "platform/platform.h"

namespace platform {

bool IsTerminal(std::FILE* stream) { return stream != nullptr && isatty(fileno(stream)) != 0; }

void SetBinaryMode(std::FILE*) {}

bool WriteConsoleText(std::FILE* stream, const std::string& utf8) {
  return std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size();
}

}  // namespace platform
