/*
 * Tests the helpers that read one HTTP response header and judge a body. ReadResponseHeaderFields
 * pulls out the charset, Content-Length, Location and Set-Cookie values. It relies on JoinCookies
 * for the cookie text, and ParseContentLengthText and ParseStatusCode read the numbers.
 * IsUtf8Charset, IsTruncatedHtmlPage and BodyIsItsOwnUtf8Text decide how a received body is
 * decoded or rejected.
 */
#include "http/ResponseFields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(ReadResponseHeaderFields, ReadsTheFieldsOfOneResponse) {
  struct Case {
    const char* what;
    const wchar_t* header;
    std::optional<std::wstring> charset;
    bool hasContentLength;
    int32_t contentLength;
    const wchar_t* location;
    const wchar_t* cookies;
  };
  // A repeated Set-Cookie value is joined only once. Location is kept when numeric ("123") and
  // left empty for "/elsewhere". A present Content-Length too large for int32 is clamped to
  // 2147483647 while hasContentLength stays true, even past 64 bits.
  const Case cases[] = {
      {"every field, cookies joined once each",
       L"HTTP/1.1 302 Found\r\nContent-Type: text/xml; charset=gb2312\r\nContent-Length: 50000\r\n"
       L"Location: 123\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\nSet-Cookie: a=1; path=/\r\n\r\n",
       L"gb2312", true, 50000, L"123", L"a=1; path=/; b=2;"},
      {"absent fields stay empty", L"HTTP/1.1 200 OK\r\nLocation: /elsewhere\r\n\r\n", std::nullopt, false, 0, L"",
       L""},
      {"a length beyond 31 bits clamped", L"Content-Length: 5368709120\r\n", std::nullopt, true, 2147483647, L"",
       L""},
      {"a length beyond 64 bits clamped", L"Content-Length: 99999999999999999999999\r\n", std::nullopt, true,
       2147483647, L"", L""},
  };
  for (const Case& c : cases) {
    const auto fields = ReadResponseHeaderFields(c.header);
    EXPECT_EQ(fields.charset, c.charset) << c.what;
    EXPECT_EQ(fields.hasContentLength, c.hasContentLength) << c.what;
    EXPECT_EQ(fields.contentLength, c.contentLength) << c.what;
    EXPECT_EQ(fields.location, c.location) << c.what;
    EXPECT_EQ(fields.cookies, c.cookies) << c.what;
  }
}

// A hostile server's header values of 12,000 to 20,000 characters once overflowed the
// stack of the pattern matcher: each is read whole, without a crash.
TEST(ReadResponseHeaderFields, VeryLongCharsetAndCookieValuesAreReadWhole) {
  // Each length is checked for both the charset and the cookie value, and each must come back with
  // its full size.
  for (size_t length : {size_t(12000), size_t(16384), size_t(20000)}) {
    const std::wstring charset(length, L'x');
    std::wstring cookie(length, L'c');
    // The "k=" start makes the value look like name=value. The expected cookies are the value plus
    // the single ';' that JoinCookies adds.
    cookie[0] = L'k';
    cookie[1] = L'=';
    const auto fields = ReadResponseHeaderFields(L"HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=" + charset +
                                                 L"\r\nSet-Cookie: " + cookie + L"\r\n\r\n");
    ASSERT_TRUE(fields.charset.has_value()) << length;
    EXPECT_EQ(fields.charset->size(), length);
    EXPECT_EQ(fields.cookies, cookie + L";") << length;
  }
}

// Each value is trimmed, blank values are dropped, and each ends in exactly one ';', joined by
// single spaces. A value that already ends in ';' gets no second one.
TEST(JoinCookies, JoinsTrimsAndEndsWithSemicolon) {
  using List = std::vector<std::wstring>;
  EXPECT_EQ(JoinCookies(List{}), L"");
  EXPECT_EQ(JoinCookies(List{L"  "}), L"");
  EXPECT_EQ(JoinCookies(List{L"a=1"}), L"a=1;");
  EXPECT_EQ(JoinCookies(List{L"a=1;"}), L"a=1;");
  EXPECT_EQ(JoinCookies(List{L" a=1; path=/", L"b=2 "}), L"a=1; path=/; b=2;");
}

// Outer whitespace and a line break are trimmed. A sign, letters, an inner space, empty text or a
// value above 2^64-1 give nullopt instead of a clamped number.
TEST(ParseContentLengthText, ReadsSixtyFourBits) {
  EXPECT_EQ(ParseContentLengthText(L"5368709120"), 5368709120ull);
  EXPECT_EQ(ParseContentLengthText(L"4294967396"), 4294967396ull);  // 2^32 + 100
  EXPECT_EQ(ParseContentLengthText(L" 12 \r\n"), 12u);
  EXPECT_EQ(ParseContentLengthText(L"0"), 0u);
  EXPECT_EQ(ParseContentLengthText(L"18446744073709551615"), 18446744073709551615ull);
  EXPECT_FALSE(ParseContentLengthText(L"18446744073709551616").has_value());
  EXPECT_FALSE(ParseContentLengthText(L"").has_value());
  EXPECT_FALSE(ParseContentLengthText(L"12a").has_value());
  EXPECT_FALSE(ParseContentLengthText(L"-1").has_value());
  EXPECT_FALSE(ParseContentLengthText(L"1 2").has_value());
}

// Returns 0 for empty or non-numeric text and for numbers too large for int, such as 99999999999,
// which exceeds 2^31-1.
TEST(ParseStatusCode, ReadsTheLeadingNumber) {
  EXPECT_EQ(ParseStatusCode(L"200"), 200);
  EXPECT_EQ(ParseStatusCode(L"404"), 404);
  EXPECT_EQ(ParseStatusCode(L""), 0);
  EXPECT_EQ(ParseStatusCode(L"abc"), 0);
  EXPECT_EQ(ParseStatusCode(L"99999999999"), 0);
}

// The first five characters are compared with "utf-8" ignoring case, so "utf8" fails and any
// longer suffix passes.
TEST(IsUtf8Charset, LooksAtTheFirstFiveCharacters) {
  EXPECT_TRUE(IsUtf8Charset(L"utf-8"));
  EXPECT_TRUE(IsUtf8Charset(L"UTF-8"));
  EXPECT_TRUE(IsUtf8Charset(L"Utf-8-variant"));
  EXPECT_FALSE(IsUtf8Charset(L"utf8"));
  EXPECT_FALSE(IsUtf8Charset(L"gb2312"));
  EXPECT_FALSE(IsUtf8Charset(L""));
}

// Only a plain "<html>" tag, in any case and anywhere in the text, counts as an opening. The page
// is truncated when no "</html>" follows. An opening tag with attributes does not count.
TEST(IsTruncatedHtmlPage, NeedsAnOpeningTagWithoutItsClosingTag) {
  EXPECT_TRUE(IsTruncatedHtmlPage(L"<HTML><body>half"));
  EXPECT_TRUE(IsTruncatedHtmlPage(L"x<html>"));
  EXPECT_FALSE(IsTruncatedHtmlPage(L"<HTML><body>whole</body></Html>"));
  EXPECT_FALSE(IsTruncatedHtmlPage(L"<?xml version=\"1.0\"?><list/>"));
  EXPECT_FALSE(IsTruncatedHtmlPage(L"<html lang=\"en\">no plain opening tag"));
  EXPECT_FALSE(IsTruncatedHtmlPage(L""));
}

TEST(IsTruncatedHtmlPage, BytesOfUtf8TextAsTheText) {
  EXPECT_TRUE(IsTruncatedHtmlPage(std::string_view("<HTML><body>caf\xC3\xA9")));
  EXPECT_FALSE(IsTruncatedHtmlPage(std::string_view("<html>\xE4\xB8\xAD</HTML>")));
  EXPECT_FALSE(IsTruncatedHtmlPage(std::string_view("<list/>")));
  EXPECT_FALSE(IsTruncatedHtmlPage(std::string_view("")));
}

// True only for a UTF-8 charset and a non-empty body with no zero byte that is well-formed UTF-8.
// The other charsets are decoded by the ANSI code page, and malformed sequences fail the check.
TEST(BodyIsItsOwnUtf8Text, OnlyWellFormedUtf8WithoutZeroBytes) {
  EXPECT_TRUE(BodyIsItsOwnUtf8Text("<list name=\"caf\xC3\xA9\"/>", L"utf-8"));
  EXPECT_TRUE(BodyIsItsOwnUtf8Text("<list/>", L"UTF-8"));
  EXPECT_FALSE(BodyIsItsOwnUtf8Text("<list/>", L"gb2312"));  // decoded by the ANSI code page
  EXPECT_FALSE(BodyIsItsOwnUtf8Text("<list/>", L""));
  EXPECT_FALSE(BodyIsItsOwnUtf8Text("", L"utf-8"));
  EXPECT_FALSE(BodyIsItsOwnUtf8Text(std::string_view("ok\0hidden", 9), L"utf-8"));  // the text ends at the zero
  EXPECT_FALSE(BodyIsItsOwnUtf8Text("caf\xE9", L"utf-8"));
  EXPECT_FALSE(BodyIsItsOwnUtf8Text("\xED\xA0\x80", L"utf-8"));
}

}  // namespace
