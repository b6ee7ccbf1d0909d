// Named events as the single-instance mark: across processes, after a crash,
// and with names that try to leave the event folder.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/platform/posix/test_support.h"
#include "tests/support/scratch_folder.h"

namespace {

using platform_test::ChildProcess;

// Collects the entry names of one folder, skipping "." and "..", in whatever order readdir yields
// them; a folder that cannot be opened gives an empty vector, so callers compare either against a
// single entry or name by name.
std::vector<std::string> Listing(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(path.c_str())) {
    while (const dirent* item = readdir(dir)) {
      const std::string name = item->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

// Each test gets its own event folder through XDG_RUNTIME_DIR.
class Events : public testing::Test {
 protected:
  // Points XDG_RUNTIME_DIR at this test's scratch folder, overwriting any value already set,
  // before any event is created, so events of different tests never meet; TearDown unsets the
  // variable rather than restoring an earlier value.
  void SetUp() override { setenv("XDG_RUNTIME_DIR", runtime_.path().string().c_str(), 1); }
  void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }

  // Creates name and closes it again; the last error of the creation.
  static platform::DWORD CreateAndClose(const char* name) {
    // The last error is read before CloseHandle runs, so the value returned belongs to the
    // creation and not to the close.
    platform::Handle handle = platform::CreateEventA(true, true, name);
    EXPECT_NE(handle, nullptr);
    const platform::DWORD error = platform::GetLastError();
    EXPECT_TRUE(platform::CloseHandle(handle));
    return error;
  }

  // Built with the fixture, before SetUp runs, so its path already exists when SetUp hands it to
  // XDG_RUNTIME_DIR.
  oc_test::ScratchFolder runtime_{"oc-platform-"};
};

// The name stays taken as long as either handle is open: after the first handle closes, the second
// still holds it, so a new creation reports ERROR_ALREADY_EXISTS; only after both close does
// creation report ERROR_SUCCESS again.
TEST_F(Events, NameStaysTakenWhileAnyHandleIsOpen) {
  platform::Handle first = platform::CreateEventA(true, true, "GAME");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_SUCCESS);
  platform::Handle second = platform::CreateEventA(true, true, "GAME");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(platform::CloseHandle(first));
  EXPECT_EQ(CreateAndClose("GAME"), platform::ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(platform::CloseHandle(second));
  EXPECT_EQ(CreateAndClose("GAME"), platform::ERROR_SUCCESS);
}

TEST_F(Events, DistinctNamesDoNotMeet) {
  // The names differ only by slash against backslash, a percent-escaped slash, letter case, or a
  // lone lead byte against a lead byte followed by 0x5C; each must be a fresh event.
  const char* const names[] = {"a/b", "a\\b", "a%2Fb", "A/B", "\x95\x5C", "\x95"};
  std::vector<platform::Handle> handles;
  for (const char* name : names) {
    handles.push_back(platform::CreateEventA(true, true, name));
    EXPECT_EQ(platform::GetLastError(), platform::ERROR_SUCCESS) << name;
  }
  for (platform::Handle handle : handles) EXPECT_TRUE(platform::CloseHandle(handle));
}

TEST_F(Events, UnnamedEventsAreAlwaysNew) {
  platform::Handle first = platform::CreateEventA(false, false, nullptr);
  platform::Handle second = platform::CreateEventA(false, false, "");
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_SUCCESS);
  EXPECT_TRUE(platform::CloseHandle(first));
  EXPECT_TRUE(platform::CloseHandle(second));
}

// Any pointer that is not an event handle is refused with ERROR_INVALID_HANDLE; a null handle is
// refused too.
TEST_F(Events, ClosingAStrayHandleFails) {
  int notAnEvent = 0;
  EXPECT_FALSE(platform::CloseHandle(&notAnEvent));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_INVALID_HANDLE);
  EXPECT_FALSE(platform::CloseHandle(nullptr));
}

TEST_F(Events, NamesCannotLeaveTheEventFolder) {
  // Both the backslash and the slash spelling of "..": afterwards the scratch folder may hold only
  // "oc-events", and nothing inside it may begin with "..".
  const std::string escape = "..\\..\\escape";
  const std::string slashes = "../../escape/x";
  platform::Handle first = platform::CreateEventA(true, true, escape.c_str());
  platform::Handle second = platform::CreateEventA(true, true, slashes.c_str());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Listing(runtime_.path().string()), std::vector<std::string>{"oc-events"});
  for (const std::string& name : Listing(runtime_.path().string() + "/oc-events")) {
    EXPECT_NE(name.substr(0, 2), "..") << name;
  }
  EXPECT_TRUE(platform::CloseHandle(first));
  EXPECT_TRUE(platform::CloseHandle(second));
}

TEST_F(Events, VeryLongNamesStillWork) {
  // 300 bytes, longer than one file name may be on common POSIX file systems, yet the event must
  // still be created.
  const std::string name(300, '\\');
  EXPECT_EQ(CreateAndClose(name.c_str()), platform::ERROR_SUCCESS);
}

// The child reports its creation's last error as decimal text and then sleeps in pause(); once it
// is killed, the name must be free even though it never closed its handle, which is the crash
// case.
TEST_F(Events, AnotherProcessSeesTheEventUntilItsHolderIsKilled) {
  ChildProcess holder(
      [](const ChildProcess::Report& report) {
        platform::CreateEventA(true, true, "HOLD");
        report(std::to_string(platform::GetLastError()));
        pause();  // holds the event until killed
        return 0;
      },
      "");
  ASSERT_EQ(holder.ReadReport(), "0");
  EXPECT_EQ(CreateAndClose("HOLD"), platform::ERROR_ALREADY_EXISTS);
  holder.Kill();
  // -1 is what Wait gives here for a process ended by a signal.
  EXPECT_EQ(holder.Wait(), -1);
  EXPECT_EQ(CreateAndClose("HOLD"), platform::ERROR_SUCCESS);
}

TEST_F(Events, ASecondProcessIsTheSecondCreator) {
  // The parent keeps its handle open until the child has exited, so the child's creation must see
  // ERROR_ALREADY_EXISTS; its exit code 0 means both checks held.
  platform::Handle mine = platform::CreateEventA(true, true, "HOLD");
  ASSERT_EQ(platform::GetLastError(), platform::ERROR_SUCCESS);
  ChildProcess second(
      [](const ChildProcess::Report&) {
        platform::Handle theirs = platform::CreateEventA(true, true, "HOLD");
        return theirs != nullptr && platform::GetLastError() == platform::ERROR_ALREADY_EXISTS ? 0 : 1;
      },
      "");
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_TRUE(platform::CloseHandle(mine));
}

}  // namespace
