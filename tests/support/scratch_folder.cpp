// Scratch folders and changes of the current folder for the tests.
#include "tests/support/scratch_folder.h"

#include <cstdlib>
#include <random>
#include <system_error>

namespace oc_test {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(const std::string& prefix) {
  std::random_device seed;
  // create_directory answers false for a folder that is already there: a tag
  // another test (or run) took is simply drawn again.
  do {
    path_ = fs::temp_directory_path() / (prefix + std::to_string(seed()) + "_" + std::to_string(seed()));
  } while (!fs::create_directory(path_));
}

ScratchFolder::~ScratchFolder() {
  // A test may have taken its own rights away to make writes fail.
  std::error_code ignored;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

CurrentFolder::CurrentFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }

CurrentFolder::~CurrentFolder() {
  std::error_code error;
  fs::current_path(previous_, error);
  if (error) std::abort();
}

}  // namespace oc_test
