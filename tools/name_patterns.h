// Patterns that choose entries by name, as the command line gives them, and
// which of them chose nothing (reported as unzip and bsdtar do).
#pragma once

#include <string>
#include <vector>

#include "tools/console.h"

namespace paktool {

class NamePatterns {
 public:
  // utf8: the patterns as typed ("/" may stand for "\"). Throws
  // std::invalid_argument naming a pattern code page 932 cannot write.
  explicit NamePatterns(const std::vector<std::string>& utf8);

  // True when there are no patterns or one of them matches name (code page
  // 932), which then counts as used.
  bool Select(const std::string& name);
  // Says "no NOUN matches 'PATTERN'" for each pattern that never matched;
  // false when there was one.
  bool ReportUnused(const Console& console, const std::string& noun) const;

 private:
  std::vector<std::string> typed_;
  std::vector<std::string> patterns_;  // code page 932, "\" as separator
  std::vector<bool> used_;
};

}  // namespace paktool
