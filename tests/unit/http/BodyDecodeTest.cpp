#include "http/BodyDecode.h"

#include <gtest/gtest.h>

#include "http/ResponseFields.h"
#include "minilib/StringConvert.h"

namespace {

TEST(DecodeBody, Utf8WhenTheCharsetSaysSo) {
  const std::string body = "<list name=\"\xE4\xB8\xAD\xE6\x96\x87 caf\xC3\xA9\"/>";
  EXPECT_EQ(DecodeBody(body, L"utf-8"), L"<list name=\"\u4e2d\u6587 caf\u00e9\"/>");
  EXPECT_EQ(DecodeBody(body, L"UTF-8"), L"<list name=\"\u4e2d\u6587 caf\u00e9\"/>");
}

TEST(DecodeBody, AnsiCodePageOtherwise) {
  const std::string body = "caf\xC3\xA9";
  EXPECT_EQ(DecodeBody(body, L"iso-8859-1"), minilib::AnsiToWide(body));
  EXPECT_EQ(DecodeBody(body, L""), minilib::AnsiToWide(body));
}

TEST(DecodeBody, EndsAtTheFirstZeroByte) {
  EXPECT_EQ(DecodeBody(std::string("ok\0hidden", 9), L"utf-8"), L"ok");
  EXPECT_EQ(DecodeBody(std::string("\0x", 2), L"utf-8"), L"");
  EXPECT_EQ(DecodeBody("", L"utf-8"), L"");
}

// A body taken as its own text must be exactly what decoding and writing back gives; a
// body refused must be one that path would change, so taking the shortcut never alters
// what the caller receives.
TEST(DecodeBody, BodiesTakenAsTheirOwnTextRoundTripUnchanged) {
  const std::string bodies[] = {
      "<list/>",
      "<list name=\"caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80\"/>",
      "\xEF\xBF\xBF\xF4\x8F\xBF\xBF\xED\x9F\xBF\xEE\x80\x80",
      "caf\xE9",
      "\xC0\x80",
      "\xE0\x9F\xBF",
      "\xED\xA0\x80",
      "\xF4\x90\x80\x80",
      "a\x80" "b",
      "<list/>\xC3",
  };
  for (const std::string& body : bodies) {
    const std::string written = minilib::WideToUtf8(DecodeBody(body, L"utf-8"));
    if (BodyIsItsOwnUtf8Text(body, L"utf-8")) {
      EXPECT_EQ(written, body) << testing::PrintToString(body);
    } else {
      EXPECT_NE(written, body) << testing::PrintToString(body);
    }
  }
}

}  // namespace
