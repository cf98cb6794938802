#include "http/MatchAll.h"

#include <gtest/gtest.h>

namespace {

using List = std::vector<std::wstring>;

List Match(const wchar_t* pattern, const wchar_t* text) {
  List list{L"stale"};
  EXPECT_TRUE(MatchAll(pattern, text, list));
  return list;
}

TEST(MatchAll, CapturesEveryDistinctMatchIgnoringCase) {
  const wchar_t* headers =
      L"HTTP/1.1 200 OK\r\nset-cookie: a=1; path=/\r\nSet-Cookie:\tb=2\r\nSET-COOKIE:  A=1; PATH=/\r\n"
      L"Set-Cookie: c=3\nContent-Type: text/xml; Charset=UTF-8\r\n\r\n";
  EXPECT_EQ(Match(L"Set-Cookie:\\b*{.+?}\\n", headers), (List{L"a=1; path=/", L"b=2", L"c=3"}));
  EXPECT_EQ(Match(L"charset={[A-Za-z0-9\\-_]+}", headers), List{L"UTF-8"});
  EXPECT_EQ(Match(L"charset={[A-Za-z0-9\\-_]+}", L"Content-Type: text/html; charset=x-mac_roman;"),
            List{L"x-mac_roman"});
}

TEST(MatchAll, LineBreakIsCrLfCrOrLf) {
  EXPECT_EQ(Match(L"K:\\b*{.+?}\\n", L"K: one\r\nK: two\rK: three\n"), (List{L"one", L"two", L"three"}));
  // A value on the last line without its line break is not a match.
  EXPECT_EQ(Match(L"K:\\b*{.+?}\\n", L"K: one\r\nK: two"), List{L"one"});
}

TEST(MatchAll, DigitsOnlyPatternsLeaveOtherValuesOut) {
  EXPECT_EQ(Match(L"Location: {[0-9]+}", L"Location: https://other.example/x\r\n"), List{});
  EXPECT_EQ(Match(L"Location: {[0-9]+}", L"Location: 123\r\n"), List{L"123"});
  EXPECT_EQ(Match(L"Content-Length: {[0-9]+}", L"content-length: 50000\r\n"), List{L"50000"});
  EXPECT_EQ(Match(L"Content-Length: {[0-9]+}", L"Content-Length:50000\r\n"), List{});  // one space required
}

TEST(MatchAll, RefusesEmptyInputAndBadPatterns) {
  List list{L"stale"};
  EXPECT_FALSE(MatchAll(L"", L"text", list));
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(MatchAll(L"a{b}", L"", list));
  EXPECT_FALSE(MatchAll(L"{[a-}", L"abc", list));
  EXPECT_TRUE(list.empty());
}

TEST(MatchAll, EmptyMatchesDoNotLoop) {
  EXPECT_EQ(Match(L"x*{a*}", L"bbbb"), List{});
  EXPECT_EQ(Match(L"{a*}", L"baab"), List{L"aa"});
}

}  // namespace

namespace {

// The patterns run on a small matcher now: the library's regular expressions recursed
// per character, and a long header line overflowed the stack (found by fuzzing).
TEST(MatchAll, LongHeaderLinesAreCapturedWhole) {
  const std::wstring value(200000, L'v');
  EXPECT_EQ(Match(L"Set-Cookie:\\b*{.+?}\\n", (L"Set-Cookie: " + value + L"\r\nX: 1\r\n").c_str()), List{value});
  std::wstring repeated;
  for (int i = 0; i < 20000; ++i) repeated += L"Set-Cookie:";
  EXPECT_EQ(Match(L"Set-Cookie:\\b*{.+?}\\n", repeated.c_str()), List{});  // no line break: no match
  EXPECT_EQ(Match(L"Content-Length: {[0-9]+}", (L"Content-Length: " + std::wstring(100000, L'9')).c_str()),
            List{std::wstring(100000, L'9')});
}

TEST(MatchAll, RepetitionPrefersAsWritten) {
  EXPECT_EQ(Match(L"<{.+}>", L"<a><b>"), List{L"a><b"});       // as many as possible
  EXPECT_EQ(Match(L"<{.+?}>", L"<a><b>"), (List{L"a", L"b"}));  // as few as possible
  EXPECT_EQ(Match(L"a{b?}c", L"ac abc"), List{L"b"});
  EXPECT_EQ(Match(L"{[^;]+}", L"x=1;y=2"), (List{L"x=1", L"y=2"}));
  EXPECT_EQ(Match(L"K:{[A-Z]+}", L"k:abc"), List{L"abc"});      // classes ignore ASCII case too
  EXPECT_EQ(Match(L"a\\.{b}", L"axb a.b"), List{L"b"});          // an escaped character stands for itself
  List list;
  for (const wchar_t* bad : {L"{a", L"a}", L"{a}{b}", L"*a", L"a(b)", L"[b-a]", L"a\\"}) {
    EXPECT_FALSE(MatchAll(bad, L"ab", list)) << std::wstring(bad).size();
  }
}

}  // namespace
