// Libraries are found as Windows finds them: beside the program first, then
// the system's places, then the current directory.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "platform/seams.h"
#include "tests/support/scratch_folder.h"

namespace {

using ProbeFunction = int (*)();

// The value of the loaded copy's ProbeValue, or 0.
int ProbeOf(platform::Module module) {
  // GetProcAddress gives null for a name the library lacks, so a copy without ProbeValue answers 0
  // instead of being called through a null pointer.
  void* address = platform::GetProcAddress(module, "ProbeValue");
  return address == nullptr ? 0 : reinterpret_cast<ProbeFunction>(address)();
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The size test must come first: for a text shorter than end, text.size() - end.size() would
  // wrap around and compare would throw instead of answering false.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// OC_PROBE_CWD holds a second oc_probe.dll (2) and oc_probe_cwd_only.dll (3);
// the copy beside the test program answers 1.
class Libraries : public testing::Test {
 protected:
  // Built before each test, so every test runs with OC_PROBE_CWD as its current folder, and the
  // folder before it is restored when the fixture is destroyed.
  oc_test::CurrentFolder inProbeFolder_{OC_PROBE_CWD};
};

TEST_F(Libraries, TheProgramFolderComesBeforeTheCurrentDirectory) {
  // Nothing of that name is loaded before the call, so the matching handle afterwards shows that
  // this very load registered it.
  EXPECT_EQ(platform::GetModuleHandleA("oc_probe.dll"), nullptr);
  platform::Module module = platform::LoadLibraryExA("oc_probe.dll");
  ASSERT_NE(module, nullptr);
  // The answer 1 comes from the copy beside the program, although the current folder holds a copy
  // that answers 2.
  EXPECT_EQ(ProbeOf(module), 1);
  const std::string path = platform::seams::LastLoadedLibraryPath();
  EXPECT_TRUE(EndsWith(path, "/oc_probe.dll")) << path;
  EXPECT_EQ(path.find(OC_PROBE_CWD), std::string::npos) << path;
  EXPECT_EQ(platform::GetModuleHandleA("oc_probe.dll"), module);
  EXPECT_EQ(platform::GetModuleHandleA("OC_PROBE"), nullptr);  // file names on POSIX keep their case
  // One FreeLibrary after one load leaves the name unregistered, as the next check shows.
  EXPECT_TRUE(platform::FreeLibrary(module));
  EXPECT_EQ(platform::GetModuleHandleA("oc_probe.dll"), nullptr);
}

TEST_F(Libraries, NamesWithoutExtensionGetDll) {
  // The bare name gets ".dll" and finds the same program-folder copy that answers 1.
  platform::Module module = platform::LoadLibraryExA("oc_probe");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(ProbeOf(module), 1);
  EXPECT_TRUE(platform::FreeLibrary(module));
}

TEST_F(Libraries, TheCurrentDirectoryIsSearchedLast) {
  // This library exists only in the current folder, so its answer 3 shows the current directory is
  // still searched after the others.
  platform::Module module = platform::LoadLibraryExA("oc_probe_cwd_only.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(ProbeOf(module), 3);
  EXPECT_TRUE(EndsWith(platform::seams::LastLoadedLibraryPath(), "/oc_probe_cwd_only.dll"));
  EXPECT_TRUE(platform::FreeLibrary(module));
}

TEST_F(Libraries, ANameWithADirectoryIsLoadedFromThere) {
  // A name with a directory part, here with the Windows backslash, is taken relative to the
  // current folder, giving copy 2 rather than the program-folder copy 1.
  platform::Module module = platform::LoadLibraryExA(".\\oc_probe.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(ProbeOf(module), 2);
  EXPECT_TRUE(platform::FreeLibrary(module));
}

TEST_F(Libraries, TheLoaderFindsSystemLibraries) {
  // A system name without ".dll" is handed to the system's own search, and finding cos shows the
  // math library came back.
  platform::Module module = platform::LoadLibraryExA("libm.so.6");
  ASSERT_NE(module, nullptr);
  EXPECT_NE(platform::GetProcAddress(module, "cos"), nullptr);
  EXPECT_NE(platform::seams::LastLoadedLibraryPath().find("libm"), std::string::npos);
  EXPECT_TRUE(platform::FreeLibrary(module));
}

TEST_F(Libraries, FailuresSayWhy) {
  EXPECT_EQ(platform::LoadLibraryExA("oc_missing.dll"), nullptr);
  // A library that cannot be found is reported as a missing module; a missing symbol below is
  // reported differently.
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_MOD_NOT_FOUND);
  platform::Module module = platform::LoadLibraryExA("oc_probe.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(platform::GetProcAddress(module, "NoSuchFunction"), nullptr);
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_PROC_NOT_FOUND);
  EXPECT_TRUE(platform::FreeLibrary(module));
  // As on Windows, a null name asks for the running program itself, whose handle must not be null.
  EXPECT_NE(platform::GetModuleHandleA(nullptr), nullptr);
}

}  // namespace
