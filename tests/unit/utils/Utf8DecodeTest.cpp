#include <gtest/gtest.h>

#include <string>

#include "utils/Utf8Decode.h"

namespace {

// The wide form of U+1F600 in this build's wchar_t.
std::wstring Emoji() {
  if constexpr (sizeof(wchar_t) == 2) return std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)};
  return std::wstring(1, wchar_t(0x1F600));
}

TEST(Utf8Decode, WellFormedText) {
  struct Case {
    const char* utf8;
    std::wstring wide;
  };
  const Case cases[] = {
      {"", L""},
      {"C:\\Games\\setup.exe", L"C:\\Games\\setup.exe"},
      {"caf\xC3\xA9", L"caf\u00E9"},
      {"\xE4\xB8\xAD\xE6\x96\x87", L"\u4E2D\u6587"},
      {"\xF0\x9F\x98\x80", Emoji()},
      {"a\xF0\x9F\x98\x80z", L"a" + Emoji() + L"z"},
  };
  for (const Case& c : cases) EXPECT_EQ(utils::WideFromUtf8(c.utf8), c.wide) << c.utf8;
}

// A bad byte costs one character: what follows it still decodes.
TEST(Utf8Decode, BadBytesAreSkippedOneAtATime) {
  struct Case {
    std::string utf8;
    std::wstring wide;
  };
  const Case cases[] = {
      {"a\x80" "b", L"ab"},                     // stray continuation byte
      {"\xBF\xBF", L""},
      {"a\xC3", L"a"},                          // two-byte lead cut off at the end
      {"\xE4\xB8", L""},                        // three-byte lead, one continuation short
      {"\xC3(x", L"(x"},                        // lead followed by a non-continuation byte
      {"\xE4\xB8" "a\xE6\x96\x87", L"a\u6587"}, // the cut sequence's continuation skipped too
      {"\xF8\x80\x80\x80\x80", L""},            // five-byte forms do not exist
      {"\xFF" "ok", L"ok"},
      {std::string("ab\0cd", 5), L"ab"},       // stops at a zero byte, as the C string did
  };
  for (const Case& c : cases) EXPECT_EQ(utils::WideFromUtf8(c.utf8), c.wide) << c.utf8;
}

}  // namespace
