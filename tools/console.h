// Output conventions of the pak tool: data on stdout, messages on stderr,
// and the exit codes every subcommand shares.
#pragma once

#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace paktool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitSomeFailed = 1;  // some entries failed or were refused
inline constexpr int kExitUnusable = 2;    // usage error, or input that cannot be used

// The text every --help ends with.
extern const char* const kExitCodeHelp;

// Every text the tool writes passes here: a console gets it as characters,
// right whatever its code page; a file or a pipe gets the UTF-8 bytes.
void WriteText(std::FILE* stream, const std::string& utf8);
// "WHAT FILE: reason", with the system's reason for the failure just met
// (read at once, before another call replaces it): FileError("cannot open
// file", path) gives "cannot open file data.pak: No such file or directory".
std::string FileError(const std::string& what, const std::string& utf8Path);
// The same with a reason already at hand (a std::error_code's message).
std::string FileError(const std::string& what, const std::string& utf8Path, const std::string& reason);

// printf-style text on stdout, through WriteText.
void Print(const char* format, ...) OC_PRINTF_FORMAT(1, 2);

class Console {
 public:
  explicit Console(bool quiet) : quiet_(quiet) {}
  bool quiet() const { return quiet_; }
  // An informational line on stderr; -q silences it.
  void Note(const std::string& text) const;
  // A problem on stderr; always shown, since it explains the exit code.
  void Error(const std::string& text) const;
  // Something that went through but will not work as the user likely means
  // ("pak: warning: ..."); always shown.
  void Warning(const std::string& text) const;

 private:
  bool quiet_;
};

}  // namespace paktool
