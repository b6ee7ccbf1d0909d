// The search for a name inside the .pak files of one directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_string.h"

class OCArchive;

// Tries the directory's *.pak files in case-insensitive order and leaves
// archive on the first record whose name begins with name. 1 on a match, 0
// otherwise (archive then stands on nothing). Paks that are damaged, truncated
// or of an unknown version are passed over.
std::int32_t SearchPakDirectory(OCArchive& archive, const char* directory, const char* name);
// 1 when path names an existing file or directory (and its drive answers).
std::int32_t PathExists(const char* path);

// The request as the search compares it: every doubled "\\" made one.
TextString PakSearchKey(const char* name);
// Full paths of the directory's *.pak files (directories left out), in the
// order the search tries them: ascending lstrcmpiA. One trailing "\" of the
// directory is dropped unless it is a root.
std::vector<TextString> PaksInSearchOrder(const char* directory);
// The order PaksInSearchOrder sorts by: true when the search tries the pak at
// path a before the one at b (full paths, as it forms them).
bool PakTriedBefore(const char* a, const char* b);
// True when name begins with key, letter case aside, double-byte characters
// compared whole; the empty key matches every name.
bool PakNameMatches(const TextString& key, const char* name);
// PakNameMatches for a name as an index stores it (its bytes, no terminator),
// compared where it lies: the same answer as for the name read into a string,
// which ends at the first NUL among them.
bool PakStoredNameMatches(const TextString& key, std::string_view storedName);
// name folded as PakNameMatches compares it: PakNameMatches(key, name) exactly
// when PakNameFold(name) begins with PakNameFold(key.data).
std::string PakNameFold(const char* name);
