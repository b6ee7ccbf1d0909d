// How locate and files name the sources of a folder view: paths the user can
// paste, one line of text, or a JSON object.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "tools/folder_view.h"

namespace paktool {

// The file that holds the source (the loose file, or the pak), as the
// system's own shell writes it.
std::string NativePathOf(const FolderView& view, const Source& source);
// "loose file PATH" or "pak PATH, entry 'NAME' (pak version V, packed, N bytes)".
std::string Describe(const FolderView& view, const Source& source);
// {"kind": "loose"|"entry", "path", "name", "nameHex"; for an entry also
// "pakIndex", "index", "version", "packed", "size"; "problem" when it has one}.
nlohmann::json SourceJson(const FolderView& view, const Source& source, const LateProblems& late = {});
// The resolution's winner, flags and lists as JSON (the request included).
nlohmann::json ResolutionJson(const FolderView& view, const Resolution& resolution, const LateProblems& late = {});

}  // namespace paktool
