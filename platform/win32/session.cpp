// The tools' own operations on Windows: RtlGenRandom, ShellExecuteW, and the
// console's control events turned into an event object.
#include "platform/win32/win32_support.h"
// (RtlGenRandom; needs <windows.h> first)
#include <ntsecapi.h>

#include <string>

namespace platform {
namespace {

HANDLE stopEvent = nullptr;

BOOL WINAPI OnConsoleControl(::DWORD) {
  ::SetEvent(stopEvent);
  return TRUE;
}

}  // namespace

bool SecureRandomBytes(void* buffer, std::size_t size) {
  auto* out = static_cast<unsigned char*>(buffer);
  while (size != 0) {
    const ULONG chunk = size > 0x10000000u ? 0x10000000u : static_cast<ULONG>(size);
    if (!::RtlGenRandom(out, chunk)) return false;
    out += chunk;
    size -= chunk;
  }
  return true;
}

bool OpenInBrowser(const std::string& utf8Url) {
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8Url.c_str(), -1, nullptr, 0);
  if (length <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8Url.c_str(), -1, wide.data(), length);
  const HINSTANCE result = ::ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // ShellExecuteW answers a value above 32 on success.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

void CatchStopRequests() {
  if (stopEvent == nullptr) stopEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

void WaitForStopRequest() {
  if (stopEvent != nullptr) ::WaitForSingleObject(stopEvent, INFINITE);
}

}  // namespace platform
