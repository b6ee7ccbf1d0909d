// Choosing entries by pattern, and telling which patterns chose nothing.
#include "tools/name_patterns.h"

#include <algorithm>
#include <stdexcept>

#include "platform/platform.h"
#include "tools/pak_names.h"

namespace paktool {

// used_ starts all false, one flag per pattern, at the same index as typed_ and patterns_. This
// lets reports quote each pattern as it was typed.
NamePatterns::NamePatterns(const std::vector<std::string>& utf8) : typed_(utf8), used_(utf8.size(), false) {
  for (const std::string& pattern : utf8) {
    bool ok = false;
    std::string ansi = platform::Utf8ToAnsi(pattern, &ok);
    if (!ok) throw std::invalid_argument("the pattern '" + pattern + "' cannot be written in code page 932");
    // "/" is never a trail byte, so a byte-wise replacement is exact.
    std::replace(ansi.begin(), ansi.end(), '/', '\\');
    patterns_.push_back(std::move(ansi));
  }
}

// Every pattern is tried, not only until the first match, so each pattern that matches is marked
// used. With no patterns, every name is selected.
bool NamePatterns::Select(const std::string& name) {
  bool selected = patterns_.empty();
  for (std::size_t i = 0; i < patterns_.size(); ++i) {
    if (MatchPattern(patterns_[i], name)) selected = used_[i] = true;
  }
  return selected;
}

// Meant for after all Select calls. It returns true when every pattern matched at least once,
// which includes having no patterns.
bool NamePatterns::ReportUnused(const Console& console, const std::string& noun) const {
  bool all = true;
  for (std::size_t i = 0; i < typed_.size(); ++i) {
    if (!used_[i]) {
      console.Error("no " + noun + " matches '" + typed_[i] + "'");
      all = false;
    }
  }
  return all;
}

}  // namespace paktool
