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

// Exactly the well-formed sequences: the boundaries of each length, and the overlong,
// surrogate and out-of-range forms a lenient check would let through.
TEST(IsValidUtf8, AcceptsOnlyWellFormedSequences) {
  struct Case {
    std::string utf8;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ASCII <list/>", true},
      {"\x7F", true},
      {"\xC2\x80", true},              // U+0080, the first two-byte character
      {"\xDF\xBF", true},              // U+07FF
      {"\xE0\xA0\x80", true},          // U+0800
      {"\xED\x9F\xBF", true},          // U+D7FF, just below the surrogates
      {"\xEE\x80\x80", true},          // U+E000, just above them
      {"\xEF\xBF\xBF", true},          // U+FFFF
      {"\xF0\x90\x80\x80", true},      // U+10000
      {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF, the last character
      {"caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80", true},
      {"\xC0\x80", false},             // overlong zero
      {"\xC1\xBF", false},             // overlong two-byte form
      {"\xE0\x9F\xBF", false},         // overlong three-byte form
      {"\xF0\x8F\xBF\xBF", false},     // overlong four-byte form
      {"\xED\xA0\x80", false},         // U+D800, a surrogate
      {"\xED\xBF\xBF", false},         // U+DFFF
      {"\xF4\x90\x80\x80", false},     // U+110000
      {"\xF5\x80\x80\x80", false},
      {"\xFF", false},
      {"a\x80" "b", false},            // stray continuation byte
      {"\xC3", false},                 // cut off at the end
      {"\xE4\xB8", false},
      {"\xE4\x41\x41", false},         // lead byte followed by ASCII
      {"\xF0\x9F\x98" "A", false},
  };
  for (const Case& c : cases) EXPECT_EQ(utils::IsValidUtf8(c.utf8), c.valid) << testing::PrintToString(c.utf8);
}

}  // namespace
