// Whole files for the tests: written fresh, read back whole.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/bytes.h"

namespace oc_test {

// Writes bytes as the whole of a new file at path, making the folders it
// needs. Throws std::runtime_error (naming the path) when it cannot.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
void WriteFile(const std::filesystem::path& path, const Bytes& bytes);

// Every byte of the file at path; empty when it cannot be read (a file that
// is not there yet reads as empty, which polling tests rely on).
std::string ReadFile(const std::filesystem::path& path);
Bytes ReadFileBytes(const std::filesystem::path& path);

}  // namespace oc_test
