// Runs the pak binary in a scratch directory and reads what it left behind.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/pak_writer.h"
#include "tests/support/bytes.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace paktest {

struct RunResult {
  int code = -1;
  std::string out;
  std::string err;
};

// UTF-8 bytes of a u8 literal (plain literals here are code page 932).
std::string U8(const char8_t* text);

// A path as UTF-8.
std::string PathToText(const std::filesystem::path& path);

// Polls done until it holds, for at most a minute: a guard against a hang,
// never a measure of speed.
bool WaitUntil(const std::function<bool()>& done);

// Script-like lines: bytes that deflate well.
std::string Text(std::size_t size);

// A fresh directory per test, removed afterwards.
class PakToolTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs pak with arguments (UTF-8, each quoted for the shell). shellPrefix
  // goes in front of the binary in the shell's command ("exec env X=1").
  RunResult Pak(const std::vector<std::string>& arguments, const std::string& shellPrefix = "") const;
  std::filesystem::path Path(const std::string& utf8) const;
  std::string PathText(const std::string& utf8) const;  // UTF-8 path for arguments

  std::optional<oc_test::ScratchFolder> scratch_;
  std::filesystem::path dir_;
};

}  // namespace paktest
