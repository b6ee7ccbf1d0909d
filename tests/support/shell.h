// Building commands for a POSIX shell in the tests that run programs.
#pragma once

#include <string>

namespace oc_test {

// text as one word for /bin/sh: in single quotes, each single quote inside
// written as '\''. Every other byte passes as it is (backslashes and code
// page 932 trail bytes included).
std::string ShellQuote(const std::string& text);

// What std::system's status says the command exited with: a POSIX shell
// reports exit code c as c * 256, Windows gives c itself.
int ExitCodeOf(int systemStatus);

}  // namespace oc_test
