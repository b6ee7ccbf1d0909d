// The files of pak serve's page, built into the executable.
#pragma once

#include <cstddef>
#include <vector>

namespace paktool {

struct PageAsset {
  const char* path;  // as requested, e.g. "/app.js"
  const unsigned char* data;
  std::size_t size;
};

const std::vector<PageAsset>& PageAssets();

}  // namespace paktool
