// Writing and reading whole files for the tests.
#include "tests/support/files.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace oc_test {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  // A fresh file rather than a truncated one: some file systems flush a file
  // that is cut to nothing, which makes rewriting a pak slow.
  std::error_code ignored;
  fs::remove(path, ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteFile(const fs::path& path, const Bytes& bytes) { WriteFile(path, ToText(bytes)); }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes ReadFileBytes(const fs::path& path) { return ToBytes(ReadFile(path)); }

}  // namespace oc_test
