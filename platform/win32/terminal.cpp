// Consoles on Windows: _isatty, _setmode to switch off newline translation,
// and WriteConsoleW so that a console shows characters, not code page bytes.
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <string>

#include "platform/win32/win32_support.h"

namespace platform {
namespace {

// The console behind stream, or null when it is a file or a pipe.
HANDLE ConsoleOf(std::FILE* stream) {
  if (stream == nullptr) return nullptr;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  ::DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr || ::GetConsoleMode(handle, &mode) == 0) return nullptr;
  return handle;
}

// Malformed bytes become U+FFFD rather than ending the text.
std::wstring WideFromUtf8(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
  if (length > 0) ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

}  // namespace

bool IsTerminal(std::FILE* stream) { return stream != nullptr && _isatty(_fileno(stream)) != 0; }

void SetBinaryMode(std::FILE* stream) {
  if (stream != nullptr) _setmode(_fileno(stream), _O_BINARY);
}

bool WriteConsoleText(std::FILE* stream, const std::string& utf8) {
  const HANDLE console = ConsoleOf(stream);
  if (console == nullptr) return std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size();
  // What the stream still buffers goes first, to keep the order.
  std::fflush(stream);
  const std::wstring wide = WideFromUtf8(utf8);
  // Consoles take limited writes; a piece never ends between the halves of
  // a surrogate pair.
  constexpr std::size_t kPiece = 8192;
  for (std::size_t at = 0; at < wide.size();) {
    std::size_t count = std::min(kPiece, wide.size() - at);
    if (at + count < wide.size() && wide[at + count - 1] >= 0xD800 && wide[at + count - 1] <= 0xDBFF) --count;
    ::DWORD written = 0;
    if (::WriteConsoleW(console, wide.data() + at, static_cast<::DWORD>(count), &written, nullptr) == 0 ||
        written == 0) {
      return false;
    }
    at += written;
  }
  return true;
}

}  // namespace platform
