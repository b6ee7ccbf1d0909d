// Tests of the system's exception types: codes, messages, copies and matching handlers.
#include "errors/oc_exception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/platform.h"

namespace {

TEST(OCErrorException, TakesTheLastErrorAndCopiesTheMessage) {
  // The constructor reads the last error, so it is set just before construction.
  // ERROR_FILE_NOT_FOUND is 2, the code checked below.
  platform::SetLastError(platform::ERROR_FILE_NOT_FOUND);
  const std::string text = "ファイル script\\product.ini が開けませんでした。";
  const OCErrorException error(text.c_str());
  EXPECT_EQ(error.code, 2u);
  ASSERT_NE(error.message.data, nullptr);
  // A different pointer with equal contents shows that the message holds its own copy of the text
  // rather than pointing into text.
  EXPECT_NE(error.message.data, text.c_str());
  EXPECT_EQ(error.message.data, text);
}

TEST(OCErrorException, CopiesOwnSeparateMessages) {
  platform::SetLastError(platform::ERROR_ACCESS_DENIED);
  OCErrorException original("データ解凍に失敗しました。");
  // The last error is cleared before copying, so the code 5 (ERROR_ACCESS_DENIED) can only come
  // from original.
  platform::SetLastError(platform::ERROR_SUCCESS);

  const OCErrorException copy(original);
  EXPECT_EQ(copy.code, 5u);
  ASSERT_NE(copy.message.data, nullptr);
  EXPECT_NE(copy.message.data, original.message.data);
  EXPECT_STREQ(copy.message.data, original.message.data);

  platform::SetLastError(platform::ERROR_PATH_NOT_FOUND);
  // This object is built under ERROR_PATH_NOT_FOUND, so reading 5 after the assignment proves the
  // code was overwritten from original.
  OCErrorException assigned("other");
  assigned = original;
  EXPECT_EQ(assigned.code, 5u);
  EXPECT_NE(assigned.message.data, original.message.data);
  EXPECT_STREQ(assigned.message.data, original.message.data);

  // Writing into original's buffer leaves copy unchanged only if each object owns separate
  // storage.
  original.message.data[0] = 'X';
  EXPECT_STRNE(copy.message.data, original.message.data);
}

TEST(OCErrorException, NullTextLeavesTheMessageWithoutStorage) {
  platform::SetLastError(platform::ERROR_INVALID_PARAMETER);
  const OCErrorException error(nullptr);
  EXPECT_EQ(error.code, 87u);
  EXPECT_EQ(error.message.data, nullptr);
  // With no storage, the message compares below even an empty string, giving -1 rather than 0.
  EXPECT_EQ(error.message.CompareNoCase(""), -1);
}

TEST(OCErrorException, IsCaughtAsOCExceptionWithItsMessageIntact) {
  platform::SetLastError(platform::ERROR_MOD_NOT_FOUND);
  try {
    throw OCErrorException("message");
  } catch (const OCException& e) {
    EXPECT_EQ(e.code, 126u);
    // The handler only sees the base type. The cast confirms the thrown object kept its derived
    // type and message.
    const auto* error = dynamic_cast<const OCErrorException*>(&e);
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->message.data, "message");
  }
}

TEST(OCException, CarriesTheCodeItIsGiven) {
  platform::SetLastError(platform::ERROR_FILE_NOT_FOUND);
  // The code 0 is kept even though the last error is ERROR_FILE_NOT_FOUND.
  const OCException e(0);
  EXPECT_EQ(e.code, 0u) << "a plain OCException does not read the last error";
  const OCException copy(e);
  EXPECT_EQ(copy.code, 0u);
}

// Windows' DWORD is unsigned long, a type of its own to a handler: a status
// thrown as std::uint32_t would pass by engine code that catches DWORD.
// platform/win32 checks that NativeDWORD is <windows.h>'s DWORD.
static_assert(std::is_same_v<decltype(kStatusNoMemory), const platform::NativeDWORD>);

TEST(StatusNoMemory, IsThrownAsTheWindowsDWORD) {
  try {
    throw kStatusNoMemory;
  } catch (const OCException&) {
    ADD_FAILURE() << "a status code is no OCException";
  } catch (platform::NativeDWORD status) {
    EXPECT_EQ(status, 0xC0000017u);
  } catch (...) {
    ADD_FAILURE() << "the status is not thrown as DWORD";
  }
}

}  // namespace
