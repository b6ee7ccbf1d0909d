// A pak named on the command line: a file, or "-" for a pak read from stdin.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/pak_reader.h"

namespace paktool {

// True for the argument that means stdin (or stdout, for an output).
inline bool IsStandardStream(const std::string& argument) { return argument == "-"; }

class PakInput {
 public:
  // Opens the pak file, or for "-" reads stdin whole into memory and opens
  // that: nothing is written to disk, so nothing is left behind when the tool
  // is stopped half way. Throws PakError.
  explicit PakInput(const std::string& argument);

  PakFile& pak() { return *pak_; }
  // How messages name it: the argument, or "stdin".
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::vector<std::uint8_t> image_;  // before pak_, which reads it
  std::unique_ptr<PakFile> pak_;
};

}  // namespace paktool
