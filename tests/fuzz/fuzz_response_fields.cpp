// A response as the request client reads it: the raw headers through the header patterns,
// the status text, a Content-Length text, and the body checks. The whole input is also
// taken as a UTF-8 body: one handed over as its own text must decode and encode back to
// itself, and the byte search for a cut page must agree with the search over its text.
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "http/MatchAll.h"
#include "http/ResponseFields.h"
#include "utils/Utf8Decode.h"

namespace {

// Native builds have 32-bit wchar_t: one unit per code point.
std::string EncodeUtf8(const std::wstring& text) {
  std::string out;
  for (wchar_t unit : text) {
    const auto c = static_cast<uint32_t>(unit);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  if (BodyIsItsOwnUtf8Text(body, L"utf-8")) {
    const std::wstring text = utils::WideFromUtf8(body);
    if (EncodeUtf8(text) != body) __builtin_trap();
    if (IsTruncatedHtmlPage(body) != IsTruncatedHtmlPage(std::wstring_view(text))) __builtin_trap();
  }

  fuzz::Reader in(data, size);
  const std::wstring status = fuzz::Reader::Utf16(in.TakeField());
  const std::wstring headers = in.RestUtf16();
  ResponseHeaderFields fields = ReadResponseHeaderFields(headers);
  (void)fields;
  (void)ParseStatusCode(status);
  (void)ParseContentLengthText(status);
  (void)IsUtf8Charset(status);
  (void)IsTruncatedHtmlPage(headers);
  return 0;
}
