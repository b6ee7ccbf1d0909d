// Temporary files beside a pak being written.
#include "tools/temporary_file.h"

#include <algorithm>
#include <random>
#include <sstream>

#include "tools/pak_names.h"

namespace paktool {
namespace fs = std::filesystem;

namespace {

constexpr const char* kExtension = ".tmp";

// Only lowercase digits are accepted, because std::hex writes lowercase.
bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

fs::path TemporaryPathBeside(const fs::path& output, const char* role) {
  std::string stem = PathToUtf8(output.stem());
  // UTF-8 never has '.' inside a multi-byte character.
  std::replace(stem.begin(), stem.end(), '.', '_');
  std::random_device random;
  std::ostringstream name;
  // For example, role "new" and output "patch.v2.pak" give stem "patch.v2", which becomes
  // ".new-<hex>-patch_v2.tmp".
  name << "." << role << "-" << std::hex << random() << "-" << stem << kExtension;
  return output.parent_path() / Utf8Path(name.str());
}

bool IsTemporaryName(const std::string& fileName) {
  for (const char* role : {"data", "new"}) {
    const std::string head = std::string(".") + role + "-";
    if (!fileName.starts_with(head) || !fileName.ends_with(kExtension)) continue;
    std::size_t at = head.size();
    while (at < fileName.size() && IsHex(fileName[at])) ++at;
    // At least one hex digit must follow the head, and it must be followed directly by '-'; the
    // suffix was already checked.
    if (at > head.size() && at < fileName.size() && fileName[at] == '-') return true;
  }
  return false;
}

TemporaryFile::~TemporaryFile() {
  std::error_code error;
  // The error_code overload keeps the destructor from throwing; a removal that fails, or a file
  // that is already gone, is ignored.
  if (!kept_) fs::remove(path_, error);
}

}  // namespace paktool
