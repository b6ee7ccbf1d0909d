// Where a pak stands in the order the game tries a folder's paks, and which
// of its entries the game would read from somewhere else.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace paktool {

// True when the game, in folder, tries the pak named a before the one named
// b (code page 932 folder and file names).
bool TriedBefore(const std::string& folder, const std::string& a, const std::string& b);

// name itself with "0"s, else "!"s, put in front: the first that the game
// tries before every one of others in folder. Nothing when none does.
std::optional<std::string> NameTriedBefore(const std::string& folder, const std::string& name,
                                           const std::vector<std::string>& others);

// What the game finds first for some of a pak's entries: a pak before it, or
// (an empty pak name) the loose files of the folder.
struct Shadow {
  std::string pak;  // file name, code page 932; "" for loose files
  std::size_t entries = 0;
  std::string first;  // the first of those entries, in the pak's order
};

struct Standing {
  bool listed = false;  // the game's search lists the pak at all (a *.pak file)
  std::vector<Shadow> shadows;
};

// For the pak fileName in folder (code page 932) holding entryNames (code page
// 932, in its index order): the folder's loose files of those names, and every
// pak the game tries before it with a record that a request for one of those
// names meets first (the record's name begins with it). Paks that cannot be
// read are passed over, as the game does.
Standing StandingOf(const std::string& folder, const std::string& fileName, const std::vector<std::string>& entryNames);

}  // namespace paktool
