// Files and directories through the ANSI Windows calls.
#include <cstring>

#include "platform/win32/win32_support.h"

namespace platform {
namespace {

// Only the attributes and the name cross over; the static_assert keeps the memcpy inside both
// arrays, and copying the whole array also carries the name's terminator.
void CopyFindData(const WIN32_FIND_DATAA& from, FindData* to) {
  to->attributes = from.dwFileAttributes;
  static_assert(sizeof to->fileName == sizeof from.cFileName);
  std::memcpy(to->fileName, from.cFileName, sizeof to->fileName);
}

}  // namespace

DWORD GetFileAttributesA(const char* path) { return ::GetFileAttributesA(path); }

// On failure data is left as it was, and the native invalid handle becomes INVALID_FIND_HANDLE,
// the value callers must compare against.
FindHandle FindFirstFileA(const char* pattern, FindData* data) {
  WIN32_FIND_DATAA found{};
  HANDLE handle = ::FindFirstFileA(pattern, &found);
  if (handle != INVALID_HANDLE_VALUE) CopyFindData(found, data);
  return handle == INVALID_HANDLE_VALUE ? INVALID_FIND_HANDLE : handle;
}

// Data changes only on success; false comes both at the end of the enumeration and on an error,
// which the last error tells apart.
bool FindNextFileA(FindHandle handle, FindData* data) {
  WIN32_FIND_DATAA found{};
  if (!::FindNextFileA(handle, &found)) return false;
  CopyFindData(found, data);
  return true;
}

bool FindClose(FindHandle handle) { return ::FindClose(handle) != FALSE; }

DWORD GetCurrentDirectoryA(DWORD size, char* buffer) { return ::GetCurrentDirectoryA(size, buffer); }

bool CreateDirectoryA(const char* path) { return ::CreateDirectoryA(path, nullptr) != FALSE; }

// Either out pointer may be null; both present ones are written even when the call fails, then
// with zero.
bool GetVolumeInformationA(const char* rootPath, DWORD* maximumComponentLength, DWORD* fileSystemFlags) {
  ::DWORD length = 0;
  ::DWORD flags = 0;
  const BOOL answered = ::GetVolumeInformationA(rootPath, nullptr, 0, nullptr, &length, &flags, nullptr, 0);
  if (maximumComponentLength != nullptr) *maximumComponentLength = length;
  if (fileSystemFlags != nullptr) *fileSystemFlags = flags;
  return answered != FALSE;
}

std::FILE* OpenFile(const char* path, const char* mode) { return std::fopen(path, mode); }

// A null path becomes the empty string before conversion.
std::string ToNativePath(const char* path) { return AnsiToUtf8(path != nullptr ? path : ""); }

}  // namespace platform
