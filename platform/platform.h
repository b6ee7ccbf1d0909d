// The operations the system needs from its platform: Windows calls on Windows,
// stand-ins that behave the same way (ANSI code page 932) on POSIX.
//
// Two parts. The first holds Windows calls and runtime functions: each keeps
// the name (or, for the runtime's, the documented behaviour) and the contract
// of the call it stands for, so a reader who knows Windows knows what it does.
// The second holds the project's own helpers, which have no single Windows
// counterpart; each says what it does on both platforms. Texts are code page
// 932 bytes; paths take "\" or "/" as separators. Implemented once in
// platform/win32/ and once in platform/posix/, with matching file names.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// printf-style checking of a function's format and arguments; MinGW's own
// printf takes the C99 conversions the tools use.
#if defined(__MINGW32__)
#define OC_PRINTF_FORMAT(formatIndex, firstArgument) __attribute__((format(gnu_printf, formatIndex, firstArgument)))
#else
#define OC_PRINTF_FORMAT(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))
#endif

// The calling convention of WinMain and of the engine's run on 32-bit Windows.
#if defined(_WIN32) && !defined(_WIN64)
#define OC_STDCALL __stdcall
#else
#define OC_STDCALL
#endif

namespace platform {

using DWORD = std::uint32_t;
// Windows' own DWORD, as its headers spell it (unsigned long there, of the
// same 32 bits): the type of a status value thrown for Windows code to catch.
#if defined(_WIN32)
using NativeDWORD = unsigned long;
#else
using NativeDWORD = std::uint32_t;
#endif
using Instance = void*;  // HINSTANCE: the module handle WinMain receives
using Module = void*;    // HMODULE
using Window = void*;    // HWND
using Handle = void*;    // a kernel object (the single-instance event)

inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10u;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80u;

inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_NO_MORE_FILES = 18;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INVALID_NAME = 123;
inline constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
inline constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;

inline constexpr unsigned MB_OK = 0x0u;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2u;
inline constexpr unsigned MB_TOPMOST = 0x40000u;
inline constexpr int IDOK = 1;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;

inline constexpr int SW_SHOWNORMAL = 1;

// ======== Windows calls and runtime functions ========

// ---- Code page (the process's ANSI code page; 932 on the game's systems) ----

// IsDBCSLeadByte: true for a lead byte of a double-byte character.
bool IsDBCSLeadByte(unsigned char byte);
// CharNextA: the next character after p; p itself at the terminating NUL.
// A lead byte followed by the NUL counts as one byte.
char* CharNextA(const char* p);
// CharPrevA: the start of the character before p, never before start.
char* CharPrevA(const char* start, const char* p);
// _mbschr / _mbsrchr: first / last character equal to ch (a byte or a
// lead*256+trail pair); trail bytes are never matched. Null if none.
// Searching for 0 finds the terminating NUL.
char* FindChar(const char* text, unsigned ch);
char* FindLastChar(const char* text, unsigned ch);
// _mbsstr: the first occurrence of sub that starts at a character boundary.
char* FindText(const char* text, const char* sub);
// _mbsspn: bytes at the start of text made only of characters of set.
std::size_t SpanOfSet(const char* text, const char* set);
// _mbspbrk: the first character of text that is in set, or null.
char* FindFirstOfSet(const char* text, const char* set);
// _mbsicmp / _mbsnbicmp: case-insensitive comparison of whole texts / of at
// most count bytes. ASCII letters and the full-width Latin letters
// (0x8260-0x8279 ~ 0x8281-0x829A) fold to lower case; double-byte characters
// compare as units. Negative, 0 or positive.
int CompareNoCase(const char* a, const char* b);
int CompareNoCaseBytes(const char* a, const char* b, std::size_t count);
// lstrlenA, lstrcmpiA (the platform's case-insensitive collation).
int lstrlenA(const char* text);
int lstrcmpiA(const char* a, const char* b);

// ---- Formatted output ----

// vsnprintf with the size prefixes of Windows' runtime: %S, %lS, %ls, %ws
// are wide strings and %s, %hs, %hS narrow ones; %C, %lc, %wc wide
// characters and %c, %hc narrow ones; %I64 and %I32 size an integer, %I as a
// pointer. Writes at most size bytes, its NUL included; the length of the
// whole output, or negative when it cannot be formatted.
int FormatText(char* buffer, std::size_t size, const char* format, std::va_list arguments);

// ---- Errors ----

// GetLastError / SetLastError: the calling thread's last error of the calls
// in this header.
DWORD GetLastError();
void SetLastError(DWORD error);

// ---- Files ----

struct FindData {
  DWORD attributes = 0;
  char fileName[260] = {};  // code page 932, no directory
};
using FindHandle = void*;
inline const FindHandle INVALID_FIND_HANDLE = reinterpret_cast<FindHandle>(-1);

// GetFileAttributesA and the other calls on a path drop the dots and blanks
// that end its name (and the dots that end a folder's), as Windows does; a
// missing folder gives ERROR_PATH_NOT_FOUND, a wildcard or another character
// names cannot hold ERROR_INVALID_NAME.
DWORD GetFileAttributesA(const char* path);
// FindFirstFileA: pattern is a directory path, "\" and a file pattern with
// "*" and "?". Lists "." and ".." where Windows does.
FindHandle FindFirstFileA(const char* pattern, FindData* data);
bool FindNextFileA(FindHandle handle, FindData* data);
bool FindClose(FindHandle handle);
// GetCurrentDirectoryA: the length copied (without the NUL), or the size
// needed (with the NUL) when the buffer is too small, or 0 on failure.
DWORD GetCurrentDirectoryA(DWORD size, char* buffer);
bool CreateDirectoryA(const char* path);
// GetVolumeInformationA(root, ...), reduced to what the pak search asks:
// does the volume answer? POSIX has no drives and answers false.
bool GetVolumeInformationA(const char* rootPath, DWORD* maximumComponentLength, DWORD* fileSystemFlags);
// fopen with a platform path (code page 932, either separator). A directory
// cannot be opened (ERROR_ACCESS_DENIED), as with Windows' runtime.
std::FILE* OpenFile(const char* path, const char* mode);

// ---- Memory ----

// VirtualAlloc(null, size, MEM_COMMIT, PAGE_READWRITE) / VirtualFree(MEM_RELEASE).
void* VirtualAlloc(std::size_t size);
bool VirtualFree(void* address);

// ---- Settings ----

// GetPrivateProfileStringA. A file name without a directory is looked for in
// the Windows directory (POSIX: $WINDIR, else /etc). Returns the number of
// bytes copied, without the NUL; the value is cut to size - 1 bytes.
DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* buffer, DWORD size,
                               const char* fileName);

// ---- Kernel objects ----

// CreateEventA(no security attributes, ...). A second creator of the same name
// gets a handle and ERROR_ALREADY_EXISTS.
Handle CreateEventA(bool manualReset, bool initialState, const char* name);
bool CloseHandle(Handle handle);

// ---- Windows and dialogs ----

Window FindWindowA(const char* className, const char* windowName);
bool SetForegroundWindow(Window window);
// MessageBoxA: IDOK, IDABORT, IDRETRY or IDIGNORE.
int MessageBoxA(Window owner, const char* text, const char* caption, unsigned type);

// ---- Libraries ----

Module GetModuleHandleA(const char* name);
Module LoadLibraryExA(const char* name);
void* GetProcAddress(Module module, const char* name);
bool FreeLibrary(Module module);

// ======== The project's own helpers (no single Windows call) ========

// ---- Code page ----

// True for a byte that may follow a lead byte (0x40-0x7E, 0x80-0xFC in 932).
bool IsTrailByte(unsigned char byte);
// text with every character folded as CompareNoCase and CompareNoCaseBytes
// fold it, byte lengths kept. CompareNoCaseBytes(key, name, strlen(key)) == 0
// exactly when FoldCase(name) begins with FoldCase(key), so sorted folded
// texts find every name a key begins in one binary search.
std::string FoldCase(const char* text);

// Conversions between the ANSI code page and UTF-8 (tools, consoles, file
// names). ok is false where a character cannot be converted; the text then
// holds what could be converted, with "?" in place of the rest.
std::string AnsiToUtf8(const std::string& ansi, bool* ok = nullptr);
std::string Utf8ToAnsi(const std::string& utf8, bool* ok = nullptr);

// ---- Paths ----

// A platform path as the user's own shell writes it, in UTF-8, to be pasted:
// on Windows the path itself; on POSIX the file-system path it opens ("/"
// between components, letter case as on disk).
std::string ToNativePath(const char* path);

// ---- Consoles ----

// True when stream is a terminal (a console on Windows), not a file or pipe.
bool IsTerminal(std::FILE* stream);
// Makes stream pass bytes unchanged (no newline translation on Windows).
void SetBinaryMode(std::FILE* stream);
// Writes UTF-8 text: a Windows console (WriteConsoleW) gets it as characters,
// right whatever the console's code page; anything else (a file, a pipe, a
// POSIX terminal) gets the UTF-8 bytes unchanged. False when the write failed.
bool WriteConsoleText(std::FILE* stream, const std::string& utf8);

// ---- Process and demo window ----

// The program's arguments as UTF-8 (on Windows from the wide command line, so
// names outside the ANSI code page survive).
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Runs a top-level window of class className titled title until it is closed,
// or for at most holdSeconds when that is 0 or more. POSIX has no windows: it
// waits holdSeconds (a negative count returns at once). Used by the demo engine.
void RunEngineWindow(Instance instance, const char* className, const char* title, int showCommand, int holdSeconds);

// ---- The tools' operations (each more than one Windows call) ----

// The system's own wording of why the calling thread's last failed call
// failed, in UTF-8 without a final period or line break, for messages such as
// "cannot open file X: reason": FormatMessageW of GetLastError() on Windows
// (which the C runtime's file calls set as well); strerror(errno) on POSIX,
// which the calls of this header leave as their failing system call set it.
// Read it right after the failure: a later call may replace it.
std::string LastErrorText();

// Fills buffer with size bytes from the system's secure random source
// (RtlGenRandom on Windows, getrandom on POSIX). False when it fails.
bool SecureRandomBytes(void* buffer, std::size_t size);

// Opens utf8Url in the user's browser (ShellExecuteW on Windows, xdg-open on
// POSIX) without waiting for it. False when it could not be started.
bool OpenInBrowser(const std::string& utf8Url);

// From this call on, Ctrl-C, a console's close and SIGTERM no longer end the
// process: they release WaitForStopRequest instead.
void CatchStopRequests();
// Blocks until one of the requests CatchStopRequests catches arrives.
void WaitForStopRequest();

// From this call on, an interrupt no longer ends the process at once: it is
// recorded for InterruptSignal, so that the program can remove what it has
// half written and exit itself. Caught: SIGINT, SIGTERM and SIGHUP on POSIX
// (a signal ignored when the program started stays ignored); Ctrl-C,
// Ctrl-Break and the console's close, logoff and shutdown on Windows
// (SetConsoleCtrlHandler), where the process then has until the program
// exits, or the system's timeout, to clean up.
void CatchInterrupts();
// 0 while no interrupt has come, else the POSIX number of the first one: 2
// (SIGINT, Ctrl-C and Ctrl-Break), 15 (SIGTERM, a console's close, logoff or
// shutdown) or 1 (SIGHUP). The exit code that reports it is 128 + that number.
// Safe from any thread.
int InterruptSignal();

}  // namespace platform
