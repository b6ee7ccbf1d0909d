// Shell quoting for the tests that run programs.
#include "tests/support/shell.h"

namespace oc_test {

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

int ExitCodeOf(int systemStatus) { return systemStatus > 255 ? systemStatus >> 8 : systemStatus; }

}  // namespace oc_test
