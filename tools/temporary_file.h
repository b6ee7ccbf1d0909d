// Temporary files beside a pak being written: names the game never takes for
// a pak, and removal on every path that does not keep them.
#pragma once

#include <filesystem>
#include <string>

namespace paktool {

// A fresh path in output's directory for a file of the given role ("data",
// "new"), e.g. ".new-3f2a9c01-patch.tmp". The game tries every file that
// "*.pak" lists, and on Windows that pattern also meets 8.3 short names, whose
// extension is the first three characters after the last dot (the short name
// of "x.pak-tmp" ends in ".PAK"). So the name holds no ".pak" at all: its only
// dots are the leading one and the one of ".tmp", and output's own dots
// become "_".
std::filesystem::path TemporaryPathBeside(const std::filesystem::path& output, const char* role);

// True for a name TemporaryPathBeside makes (a file name, UTF-8).
bool IsTemporaryName(const std::string& fileName);

// Removes its file when it goes out of scope, unless kept.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();

  const std::filesystem::path& path() const { return path_; }
  void Keep() { kept_ = true; }

 private:
  std::filesystem::path path_;
  bool kept_ = false;
};

}  // namespace paktool
