// The nearest spelling of a mistyped command or option, for "did you mean".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace paktool {

// Edits (insert, delete, replace, swap two neighbours) that turn a into b,
// byte-wise.
std::size_t EditDistance(const std::string& a, const std::string& b);

// The candidate nearest to word, when it is near enough to be a slip of the
// fingers (one edit per three letters, at least one, at most three); the
// first of equally near ones. Nothing for an exact match or none near.
std::optional<std::string> NearestSpelling(const std::string& word, const std::vector<std::string>& candidates);

}  // namespace paktool
