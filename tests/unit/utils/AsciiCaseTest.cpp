#include <gtest/gtest.h>

#include <string>

#include "utils/AsciiCase.h"

namespace {

// Only A-Z fold: a locale-aware fold would let non-ASCII letters match ASCII ones (the
// Turkish dotless i, the Kelvin sign) or change under another user locale.
TEST(AsciiCase, OnlyAsciiLettersFold) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    bool equal;
  };
  const Case cases[] = {
      {L"ChannelComponents", L"CHANNELCOMPONENTS", true},
      {L"utf-8", L"UTF-8", true},
      {L"", L"", true},
      {L"get", L"GETS", false},
      {L"\u0131tem", L"Item", false},   // dotless i
      {L"\u212A", L"k", false},         // Kelvin sign
      {L"[", L"{", false},              // 'A' - 'a' apart, but no letters
      {L"\u00C9", L"\u00E9", false},    // accented letters stay as they are
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utils::EqualsIgnoreAsciiCase(std::wstring_view(c.a), std::wstring_view(c.b)), c.equal)
        << std::wstring(c.a).size();
  }
  EXPECT_TRUE(utils::EqualsIgnoreAsciiCase(std::string_view("D41D8CD9"), std::string_view("d41d8cd9")));
  EXPECT_FALSE(utils::EqualsIgnoreAsciiCase(std::string_view("a"), std::string_view("ab")));
}

TEST(AsciiCase, PrefixAndSearch) {
  EXPECT_TRUE(utils::StartsWithIgnoreAsciiCase(L"UTF-8-variant", L"utf-8"));
  EXPECT_FALSE(utils::StartsWithIgnoreAsciiCase(L"utf", L"utf-8"));
  EXPECT_EQ(utils::FindIgnoreAsciiCase(L"x<HTML>y", L"<html>"), 1u);
  EXPECT_EQ(utils::FindIgnoreAsciiCase(L"<htm", L"<html>"), std::wstring_view::npos);
  EXPECT_EQ(utils::FindIgnoreAsciiCase(L"abc", L""), 0u);
  EXPECT_EQ(utils::FindIgnoreAsciiCase("x<HTML>y", "<html>"), 1u);
  EXPECT_EQ(utils::FindIgnoreAsciiCase("\xC3\xA9<Html", "<html>"), std::string_view::npos);
}

}  // namespace
