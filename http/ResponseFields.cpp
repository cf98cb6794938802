/*
 * Extracts the charset, Content-Length, a numeric Location and the Set-Cookie values from raw
 * headers through MatchAll patterns. It also offers the number parsers and body checks the request
 * client applies to the same response. Each single field takes the first match in header order.
 */
#include "http/ResponseFields.h"

#include <algorithm>
#include <limits>

#include "http/MatchAll.h"
#include "utils/AsciiCase.h"
#include "utils/Utf8Decode.h"

namespace {

std::optional<std::wstring> First(std::wstring_view pattern, std::wstring_view text) {
  std::vector<std::wstring> list;
  // A pattern MatchAll rejects and headers with no match both give nothing.
  if (!MatchAll(pattern, text, list) || list.empty()) return std::nullopt;
  return list.front();
}

}  // namespace

std::wstring JoinCookies(const std::vector<std::wstring>& values) {
  std::wstring joined;
  for (const std::wstring& value : values) {
    if (!joined.empty()) joined += L"; ";
    joined += value;
  }
  size_t begin = joined.find_first_not_of(L' ');
  if (begin == std::wstring::npos) return {};
  size_t end = joined.find_last_not_of(L' ');
  joined = joined.substr(begin, end - begin + 1);
  // Values ["a=1", "b=2"] give "a=1; b=2;"; a result already ending in ';' gets no second one.
  if (joined.back() != L';') joined += L';';
  return joined;
}

ResponseHeaderFields ReadResponseHeaderFields(std::wstring_view headers) {
  ResponseHeaderFields fields;
  fields.charset = First(L"charset={[A-Za-z0-9\\-_]+}", headers);
  if (auto length = First(L"Content-Length: {[0-9]+}", headers)) {
    auto value = ParseContentLengthText(*length);
    constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
    fields.hasContentLength = true;
    // A digit run too large for 64 bits yields no value and is clamped like any huge length:
    // "Content-Length: 99999999999" sets 2147483647.
    fields.contentLength = static_cast<int32_t>(value ? std::min(*value, kMax) : kMax);
  }
  if (auto location = First(L"Location: {[0-9]+}", headers)) fields.location = *location;
  std::vector<std::wstring> cookies;
  // The lazy .+? stops at the first line break, so each match is one header's value with its
  // leading blanks skipped; MatchAll lists a repeated value only once.
  MatchAll(L"Set-Cookie:\\b*{.+?}\\n", headers, cookies);
  fields.cookies = JoinCookies(cookies);
  return fields;
}

std::optional<uint64_t> ParseContentLengthText(std::wstring_view text) {
  size_t begin = text.find_first_not_of(L" \t");
  if (begin == std::wstring_view::npos) return std::nullopt;
  size_t end = text.find_last_not_of(L" \t\r\n");
  text = text.substr(begin, end - begin + 1);
  uint64_t value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return std::nullopt;
    uint64_t digit = static_cast<uint64_t>(c - L'0');
    // The check comes before multiplying: value * 10 + digit stays within the 64-bit maximum only
    // while value ≤ (max - digit) / 10.
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

int32_t ParseStatusCode(std::wstring_view statusText) {
  int32_t value = 0;
  size_t i = statusText.find_first_not_of(L" \t");
  if (i == std::wstring_view::npos) return 0;
  // Reads the leading digits and stops at the first other character, so "200 OK" gives 200 and
  // "OK" gives 0.
  for (; i < statusText.size() && statusText[i] >= L'0' && statusText[i] <= L'9'; ++i) {
    if (value > 99999) return 0;  // no status code is this long
    value = value * 10 + (statusText[i] - L'0');
  }
  return value;
}

bool IsUtf8Charset(std::wstring_view charset) {
  return utils::StartsWithIgnoreAsciiCase(charset, L"utf-8");
}

bool IsTruncatedHtmlPage(std::wstring_view text) {
  return utils::FindIgnoreAsciiCase(text, L"<html>") != std::wstring_view::npos &&
         utils::FindIgnoreAsciiCase(text, L"</html>") == std::wstring_view::npos;
}

// The tags are ASCII, and in well-formed UTF-8 an ASCII byte is always its own character,
// so the search over bytes finds what the search over the decoded text would.
bool IsTruncatedHtmlPage(std::string_view utf8Text) {
  return utils::FindIgnoreAsciiCase(utf8Text, "<html>") != std::string_view::npos &&
         utils::FindIgnoreAsciiCase(utf8Text, "</html>") == std::string_view::npos;
}

bool BodyIsItsOwnUtf8Text(std::string_view body, std::wstring_view charset) {
  return IsUtf8Charset(charset) && !body.empty() && body.find('\0') == std::string_view::npos &&
         utils::IsValidUtf8(body);
}
