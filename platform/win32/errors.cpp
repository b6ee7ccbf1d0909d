// The thread's last error, kept by Windows itself.
#include <string>
#include <type_traits>

#include "platform/win32/win32_support.h"

namespace platform {

// Ties the header's NativeDWORD to the real DWORD, so a mismatch fails the build and the wrappers
// below pass values through unchanged.
static_assert(std::is_same_v<NativeDWORD, ::DWORD>, "NativeDWORD is the DWORD of <windows.h>");

// Reads the calling thread's last error; any Windows call made between the failure and this read
// can replace it.
DWORD GetLastError() { return ::GetLastError(); }

void SetLastError(DWORD error) { ::SetLastError(error); }

std::string LastErrorText() {
  // Taken first, before FormatMessageW or LocalFree run, since either can set a new last error.
  const ::DWORD error = ::GetLastError();
  wchar_t* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
  // through the argument, hence the pointer-to-pointer cast; length counts wide characters without
  // the terminator, and 0 means no message.
  const ::DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide = length != 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
  if (text != nullptr) ::LocalFree(text);
  // Windows ends its messages with a period (U+3002 in Japanese) and a line break.
  while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ' || wide.back() == L'.' ||
                           wide.back() == L'\u3002')) {
    wide.pop_back();
  }
  // No message, or one made only of the trimmed characters, gives the number instead, e.g. "error
  // 5".
  if (wide.empty()) return "error " + std::to_string(error);
  // The call with a null output only measures the UTF-8 byte count; the explicit input length
  // means no terminator is counted, so the second call fills exactly the string's size.
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr, nullptr);
  }
  return utf8;
}

}  // namespace platform
