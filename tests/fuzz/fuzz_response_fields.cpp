// A response as the request client reads it: the raw headers through the header patterns,
// the status text, a Content-Length text, and the body checks.
#include <vector>

#include "http/MatchAll.h"
#include "http/ResponseFields.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
