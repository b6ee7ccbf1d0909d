// The thread's last error, kept by Windows itself.
#include <type_traits>

#include "platform/win32/win32_support.h"

namespace platform {

static_assert(std::is_same_v<NativeDWORD, ::DWORD>, "NativeDWORD is the DWORD of <windows.h>");

DWORD GetLastError() { return ::GetLastError(); }

void SetLastError(DWORD error) { ::SetLastError(error); }

}  // namespace platform
