// Files through the layer: code page 932 names with 0x5C trail bytes land in
// the UTF-8 file system, listings match and order as on Windows.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/platform.h"
#include "tests/support/scratch_folder.h"

namespace {

// Reinterprets the bytes of a u8 literal as a std::string, so UTF-8 paths of the native file
// system can be joined to std::string paths.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// stat is called on the native path, bypassing the platform layer, to see what actually reached
// the file system; it follows symbolic links and gives false on any failure.
bool IsDirectory(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The defaulted operator== lets whole vectors of found entries be compared with EXPECT_EQ.
struct Found {
  std::string name;
  bool directory;
  bool operator==(const Found&) const = default;
};

// Every match of pattern, in listing order.
std::vector<Found> List(const char* pattern) {
  // No match gives an empty vector without checking the error; do/while because FindFirstFileA
  // already filled data with the first match; once the loop ends, the last error must be
  // ERROR_NO_MORE_FILES, so a search cut short by a real error fails the test.
  std::vector<Found> found;
  platform::FindData data;
  platform::FindHandle handle = platform::FindFirstFileA(pattern, &data);
  if (handle == platform::INVALID_FIND_HANDLE) return found;
  do {
    found.push_back({data.fileName, (data.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (platform::FindNextFileA(handle, &data));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_NO_MORE_FILES);
  EXPECT_TRUE(platform::FindClose(handle));
  return found;
}

// Creates or truncates the file; ASSERT_NE in a void helper only leaves the helper, and the
// calling test goes on.
void Touch(const char* path) {
  std::FILE* file = platform::OpenFile(path, "wb");
  ASSERT_NE(file, nullptr) << path;
  std::fclose(file);
}

// temp_ is declared before inTemp_, so the folder exists before it becomes the current folder and
// every relative path of a test resolves inside it; destruction runs in reverse, ending inTemp_
// before temp_.
class Files : public testing::Test {
 protected:
  oc_test::ScratchFolder temp_{"oc-platform-"};
  oc_test::CurrentFolder inTemp_{temp_.path().string()};
};

TEST_F(Files, JapaneseNamesWithBackslashTrailBytesReachTheFileSystem) {
  // "表" and "ソ" end in 0x5C: split byte-wise they would become separators.
  EXPECT_FALSE(platform::CreateDirectoryA("表\\ソ"));
  ASSERT_TRUE(platform::CreateDirectoryA("表"));
  ASSERT_TRUE(platform::CreateDirectoryA("表\\ソ"));
  // Creating the same directory twice fails with ERROR_ALREADY_EXISTS.
  EXPECT_FALSE(platform::CreateDirectoryA("表\\ソ"));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_ALREADY_EXISTS);
  Touch("表\\ソ\\能.txt");
  EXPECT_TRUE(IsDirectory(temp_.path().string() + Utf8(u8"/表/ソ")));
  EXPECT_TRUE(IsFile(temp_.path().string() + Utf8(u8"/表/ソ/能.txt")));
  // Forward slashes are accepted as separators as well as backslashes.
  std::FILE* again = platform::OpenFile("表/ソ/能.txt", "rb");
  EXPECT_NE(again, nullptr);
  if (again != nullptr) std::fclose(again);
  EXPECT_EQ(List("表\\ソ\\*.txt"), (std::vector<Found>{{"能.txt", false}}));
}

// A directory reports exactly FILE_ATTRIBUTE_DIRECTORY; a file reports a value that is nonzero,
// not INVALID_FILE_ATTRIBUTES and without the directory bit; a drive-letter path is not found.
TEST_F(Files, AttributesOfDirectoriesFilesAndMissingPaths) {
  ASSERT_TRUE(platform::CreateDirectoryA("dir"));
  Touch("dir\\file.bin");
  EXPECT_EQ(platform::GetFileAttributesA("dir"), platform::FILE_ATTRIBUTE_DIRECTORY);
  const platform::DWORD file = platform::GetFileAttributesA("dir\\file.bin");
  EXPECT_NE(file, 0u);
  EXPECT_NE(file, platform::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(file & platform::FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_EQ(platform::GetFileAttributesA("dir/file.bin"), file);
  EXPECT_EQ(platform::GetFileAttributesA("dir\\missing"), platform::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(platform::GetFileAttributesA("C:\\dir"), platform::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(platform::OpenFile("dir\\missing", "rb"), nullptr);
}

TEST_F(Files, TrailingDotsAndBlanksOfANameAreDroppedAsOnWindows) {
  ASSERT_TRUE(platform::CreateDirectoryA("script"));
  Touch("script\\product.ini");
  // Each spelling differs from the existing path only by trailing dots or blanks on some
  // component, a directory component included, as in "script." and "script..".
  for (const char* path : {"script\\product.ini.", "script\\product.ini ", "script\\product.ini. .",
                           "script\\product.ini...", "script.\\product.ini", "script..\\product.ini."}) {
    SCOPED_TRACE(path);
    const platform::DWORD attributes = platform::GetFileAttributesA(path);
    EXPECT_NE(attributes, platform::INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(attributes & platform::FILE_ATTRIBUTE_DIRECTORY, 0u);
    std::FILE* file = platform::OpenFile(path, "rb");
    EXPECT_NE(file, nullptr);
    if (file != nullptr) std::fclose(file);
  }
  EXPECT_EQ(platform::GetFileAttributesA("script."), platform::FILE_ATTRIBUTE_DIRECTORY);
  // A name made new with a trailing dot is made without it.
  Touch("new.txt.");
  EXPECT_TRUE(IsFile(temp_.path().string() + "/new.txt"));
  EXPECT_FALSE(IsFile(temp_.path().string() + "/new.txt."));
  // "." and ".." keep their meaning.
  EXPECT_EQ(platform::GetFileAttributesA("script\\..\\script\\.\\product.ini"),
            platform::GetFileAttributesA("script\\product.ini"));
}

TEST_F(Files, WildcardsAndCharactersNoNameHoldsAreInvalidNames) {
  Touch("a.txt");
  for (const char* path : {"a*.txt", "*", "?.txt", "dir\\a?.txt", "a<b", "a>b", "a|b", "a\"b"}) {
    SCOPED_TRACE(path);
    // Clearing the last error first makes sure the error seen afterwards was set by this call, not
    // left over from an earlier one.
    platform::SetLastError(0);
    EXPECT_EQ(platform::GetFileAttributesA(path), platform::INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(platform::GetLastError(), platform::ERROR_INVALID_NAME);
    platform::SetLastError(0);
    EXPECT_EQ(platform::OpenFile(path, "rb"), nullptr);
    EXPECT_EQ(platform::GetLastError(), platform::ERROR_INVALID_NAME);
  }
}

// Only a missing last component is ERROR_FILE_NOT_FOUND; any missing folder on the way, whatever
// its depth and with either separator, is ERROR_PATH_NOT_FOUND.
TEST_F(Files, AMissingFolderOnTheWayIsPathNotFound) {
  ASSERT_TRUE(platform::CreateDirectoryA("dir"));
  struct Case {
    const char* path;
    platform::DWORD error;
  };
  const Case cases[] = {
      {"missing.ini", platform::ERROR_FILE_NOT_FOUND},
      {"dir\\missing.ini", platform::ERROR_FILE_NOT_FOUND},
      {"missing\\product.ini", platform::ERROR_PATH_NOT_FOUND},
      {"dir\\missing\\product.ini", platform::ERROR_PATH_NOT_FOUND},
      {"missing\\deeper\\product.ini", platform::ERROR_PATH_NOT_FOUND},
      {"missing/product.ini", platform::ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    platform::SetLastError(0);
    EXPECT_EQ(platform::GetFileAttributesA(c.path), platform::INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(platform::GetLastError(), c.error);
    platform::SetLastError(0);
    EXPECT_EQ(platform::OpenFile(c.path, "rb"), nullptr);
    EXPECT_EQ(platform::GetLastError(), c.error);
  }
}

TEST_F(Files, ADirectoryOpensAsAFileInNoMode) {
  ASSERT_TRUE(platform::CreateDirectoryA("dir"));
  Touch("dir\\inside.txt");
  // Every read, write and append mode fails with ERROR_ACCESS_DENIED for the plain name, for a
  // trailing-dot spelling in another case, and for ".".
  for (const char* path : {"dir", "DIR.", "."}) {
    for (const char* mode : {"rb", "r", "r+b", "wb", "w+b", "ab", "a+b"}) {
      SCOPED_TRACE(std::string(path) + " " + mode);
      platform::SetLastError(0);
      std::FILE* file = platform::OpenFile(path, mode);
      EXPECT_EQ(file, nullptr);
      if (file != nullptr) std::fclose(file);
      EXPECT_EQ(platform::GetLastError(), platform::ERROR_ACCESS_DENIED);
    }
  }
  // Nothing of the directory was touched by the attempts to write it.
  EXPECT_TRUE(IsFile(temp_.path().string() + "/dir/inside.txt"));
  EXPECT_EQ(platform::GetFileAttributesA("dir"), platform::FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(Files, NamesResolveWithoutRegardToCaseAsOnWindows) {
  ASSERT_TRUE(platform::CreateDirectoryA("Script"));
  Touch("Script\\product.ini");
  // Case folding covers full-width letters too, so "ＡＢ" is found as "ａｂ".
  ASSERT_TRUE(platform::CreateDirectoryA("ＡＢ"));
  EXPECT_NE(platform::GetFileAttributesA("script\\PRODUCT.INI"), platform::INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(platform::GetFileAttributesA("ａｂ"), platform::INVALID_FILE_ATTRIBUTES);
  std::FILE* file = platform::OpenFile("SCRIPT/Product.ini", "rb");
  EXPECT_NE(file, nullptr);
  if (file != nullptr) std::fclose(file);
  // A new file goes into the directory that exists under another case.
  Touch("SCRIPT\\new.txt");
  EXPECT_TRUE(IsFile(temp_.path().string() + "/Script/new.txt"));
  EXPECT_FALSE(platform::CreateDirectoryA("script"));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_ALREADY_EXISTS);
  EXPECT_EQ(platform::GetFileAttributesA("script\\missing.ini"), platform::INVALID_FILE_ATTRIBUTES);
}

TEST_F(Files, PatternsMatchCharacterWiseWithoutCaseInNameOrder) {
  ASSERT_TRUE(platform::CreateDirectoryA("d"));
  for (const char* name :
       {"d\\b.pak", "d\\A.pak", "d\\c.PAK", "d\\a_1.pak", "d\\readme.txt", "d\\表.pak", "d\\ab.pak"}) {
    Touch(name);
  }
  ASSERT_TRUE(platform::CreateDirectoryA("d\\x.pak"));
  struct Case {
    const char* pattern;
    std::vector<Found> expected;
  };
  // Worked order: upper-cased, "A.PAK" precedes "AB.PAK" because "." (0x2E) is below "B" (0x42),
  // and "表.pak" comes last because its first byte is above every ASCII byte; the directory "x.pak"
  // matches like the files, and "?" matches the two-byte "表" as one character.
  const std::vector<Case> cases = {
      {"d\\*.pak",
       {{"A.pak", false},  // NTFS orders upper-cased names: "B" (0x42) before "_" (0x5F)
        {"ab.pak", false},
        {"a_1.pak", false},
        {"b.pak", false},
        {"c.PAK", false},
        {"x.pak", true},
        {"表.pak", false}}},
      {"d/?.PAK", {{"A.pak", false}, {"b.pak", false}, {"c.PAK", false}, {"x.pak", true}, {"表.pak", false}}},
      {"d\\README.TXT", {{"readme.txt", false}}},
      {"d\\*e*", {{"readme.txt", false}}},
      {"d\\readme.*", {{"readme.txt", false}}},
      {"d\\*.zip", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(List(c.pattern), c.expected) << c.pattern;
}

// For both "*" and "*.*", "." and ".." come first and are flagged as directories.
TEST_F(Files, StarListsTheDotEntriesFirst) {
  ASSERT_TRUE(platform::CreateDirectoryA("d"));
  Touch("d\\f");
  EXPECT_EQ(List("d\\*"), (std::vector<Found>{{".", true}, {"..", true}, {"f", false}}));
  EXPECT_EQ(List("d\\*.*"), (std::vector<Found>{{".", true}, {"..", true}, {"f", false}}));
}

// A missing folder is ERROR_PATH_NOT_FOUND; an existing folder with no match is
// ERROR_FILE_NOT_FOUND.
TEST_F(Files, FailedSearchesSayWhy) {
  platform::FindData data;
  EXPECT_EQ(platform::FindFirstFileA("missing\\*", &data), platform::INVALID_FIND_HANDLE);
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(platform::FindFirstFileA("*.nothing", &data), platform::INVALID_FIND_HANDLE);
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_FILE_NOT_FOUND);
}

// The reason the tools show is the failing call's errno, not whatever the
// stand-in looked at afterwards.
TEST_F(Files, FailedCallsLeaveTheirReasonForLastErrorText) {
  ASSERT_TRUE(platform::CreateDirectoryA("dir"));
  Touch("dir\\file.bin");
  struct Case {
    std::function<bool()> fails;
    int error;
  };
  const Case cases[] = {
      {[] { return platform::GetFileAttributesA("dir\\missing") == platform::INVALID_FILE_ATTRIBUTES; }, ENOENT},
      {[] { return platform::GetFileAttributesA("nodir\\missing") == platform::INVALID_FILE_ATTRIBUTES; }, ENOENT},
      {[] { return platform::OpenFile("dir\\missing", "rb") == nullptr; }, ENOENT},
      {[] { return platform::OpenFile("dir\\file.bin\\x", "rb") == nullptr; }, ENOTDIR},
      {[] { return platform::OpenFile("dir", "rb") == nullptr; }, EISDIR},
  };
  for (const Case& c : cases) {
    // errno is cleared before each call, so LastErrorText can only match if the failing call
    // itself set the expected errno: ENOTDIR when a file is used as a folder, EISDIR when a
    // directory is opened.
    errno = 0;
    ASSERT_TRUE(c.fails());
    EXPECT_EQ(platform::LastErrorText(), std::generic_category().message(c.error)) << c.error;
  }
}

TEST_F(Files, CurrentDirectoryComesBackWithBackslashesAndIsUsable) {
  ASSERT_TRUE(platform::CreateDirectoryA("表"));
  oc_test::CurrentFolder inside(temp_.path().string() + Utf8(u8"/表"));
  // Expected result: the scratch path converted from UTF-8 to the ANSI code page, then "\\表", with
  // every slash turned into a backslash.
  std::string expected = platform::Utf8ToAnsi(temp_.path().string()) + "\\表";
  std::replace(expected.begin(), expected.end(), '/', '\\');
  char buffer[512];
  // With room, the length without the terminating NUL comes back; with only 4 bytes, the size
  // needed including the NUL, one more.
  EXPECT_EQ(platform::GetCurrentDirectoryA(sizeof buffer, buffer), expected.size());
  EXPECT_EQ(std::string(buffer), expected);
  EXPECT_EQ(platform::GetCurrentDirectoryA(4, buffer), expected.size() + 1);
  // The returned path is fed back in to show it works as input.
  EXPECT_EQ(platform::GetFileAttributesA(expected.c_str()), platform::FILE_ATTRIBUTE_DIRECTORY);
}

// No drive exists, so volume information for "C:\\" fails.
TEST_F(Files, NoDriveAnswers) {
  platform::DWORD length = 0;
  platform::DWORD flags = 0;
  EXPECT_FALSE(platform::GetVolumeInformationA("C:\\", &length, &flags));
}

}  // namespace
