// Paks from files or from stdin.
#include "tools/pak_input.h"

#include <cstdio>
#include <new>

#include "platform/platform.h"

namespace paktool {
namespace {

// The in-memory archive counts bytes in 32 bits.
constexpr std::uint64_t kLargestImage = 0xFFFFFFFFu;

// Reads 64 KiB at a time until fread returns 0, which happens both at end of file and on error.
// ferror afterwards tells the two apart.
std::vector<std::uint8_t> ReadStdin() {
  if (platform::IsTerminal(stdin)) throw PakError("stdin is a terminal; give it a pak with '<' or a pipe");
  // Binary mode keeps the platform from translating line ends inside the pak bytes.
  platform::SetBinaryMode(stdin);
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> buffer(64 * 1024);
  try {
    for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), stdin)) != 0;) {
      // The check comes before the insert so that the total fits the 32-bit size used in the
      // constructor. For example, 0xFFFFFFFF bytes are accepted, and one more byte throws.
      if (bytes.size() + got > kLargestImage) throw PakError("stdin holds more than the 4 GiB a pak can have");
      bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
    }
  } catch (const std::bad_alloc&) {
    throw PakError("not enough memory to hold the pak read from stdin");
  }
  if (std::ferror(stdin) != 0) throw PakError("cannot read stdin");
  return bytes;
}

}  // namespace

// For a file argument, PakFile opens the file itself and image_ stays empty.
PakInput::PakInput(const std::string& argument) {
  if (!IsStandardStream(argument)) {
    name_ = argument;
    pak_ = std::make_unique<PakFile>(argument);
    return;
  }
  name_ = "stdin";
  image_ = ReadStdin();
  if (image_.empty()) throw PakError("stdin is empty, not a pak");
  // pak_ reads image_ in place. Because image_ is declared before pak_, pak_ is destroyed first.
  pak_ = std::make_unique<PakFile>(PakImage{image_.data(), static_cast<std::uint32_t>(image_.size()), name_});
}

}  // namespace paktool
