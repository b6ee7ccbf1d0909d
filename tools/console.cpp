// Output of the pak tool: the one writing primitive, and messages on stderr.
#include "tools/console.h"

#include <cstdarg>
#include <cstdio>

namespace paktool {

const char* const kExitCodeHelp =
    "Exit codes: 0 success; 1 some entries failed or were refused (or, for list\n"
    "and verify, a pak has problems; for list, a pattern matched nothing; for cat\n"
    "and locate, the name was not found); 2 usage error or input that cannot be\n"
    "used.";

void WriteText(std::FILE* stream, const std::string& utf8) { platform::WriteConsoleText(stream, utf8); }

std::string FileError(const std::string& what, const std::string& utf8Path) {
  return FileError(what, utf8Path, platform::LastErrorText());
}

std::string FileError(const std::string& what, const std::string& utf8Path, const std::string& reason) {
  return what + " " + utf8Path + ": " + reason;
}

void Print(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::va_list again;
  // The first vsnprintf uses up arguments, so a copy is taken first for the second pass that
  // writes the text.
  va_copy(again, arguments);
  // A null buffer of size 0 only measures: the result is the length the output needs.
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  // A negative length, a formatting failure, leaves the text empty and nothing is written; size()
  // + 1 lets vsnprintf put its NUL in the string's own terminator.
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  WriteText(stdout, text);
}

void Console::Note(const std::string& text) const {
  // Only Note checks quiet_; Error and Warning always write.
  if (!quiet_) WriteText(stderr, "pak: " + text + "\n");
}

void Console::Error(const std::string& text) const { WriteText(stderr, "pak: " + text + "\n"); }

void Console::Warning(const std::string& text) const { WriteText(stderr, "pak: warning: " + text + "\n"); }

}  // namespace paktool
