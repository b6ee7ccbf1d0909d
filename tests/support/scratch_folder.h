// A scratch folder per test and a change of the current folder, both undone
// when their owner goes.
#pragma once

#include <filesystem>
#include <string>

namespace oc_test {

// A fresh folder under the system's temp folder, named prefix plus a random
// tag; removed with all it holds (its own permissions restored first) when
// the object goes. Throws std::filesystem::filesystem_error when it cannot be
// made.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix = "oc_test_");
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Makes folder the current one for the lifetime of the object and then goes
// back to the folder that was current before. Throws when folder cannot be
// entered; aborts when the old one cannot be re-entered (nothing after that
// could trust a relative path).
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::filesystem::path& folder);
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;
  ~CurrentFolder();

 private:
  std::filesystem::path previous_;
};

}  // namespace oc_test
