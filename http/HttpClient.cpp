#include "http/HttpClient.h"

#include <utility>

#include "http/HttpRequest.h"
#include "http/ResponseFields.h"
#include "minilib/StringConvert.h"

namespace {

HttpResult Finish(HttpRequest& request, const std::wstring& method) {
  HttpResult result;
  // A UTF-8 body becomes the result as it is: a large body (the component list) is then
  // held once, not as bytes, UTF-16 and UTF-8 together.
  request.rawBodyMayBeText = true;
  if (!request.Send(method)) return result;
  result.status = ParseStatusCode(request.statusText);
  if (request.textIsRawBody) {
    result.body = std::move(request.rawBody);
  } else {
    std::string().swap(request.rawBody);  // given back before the second copy is made
    result.body = minilib::WideToUtf8(request.responseText);
  }
  result.ok = true;
  return result;
}

}  // namespace

HttpResult HttpGet(const std::string& url, const std::wstring& charset) {
  HttpRequest request(minilib::Utf8ToWide(url));
  request.charset = charset;
  return Finish(request, L"GET");
}

HttpResult HttpGetBytes(const std::string& url) {
  HttpRequest request(minilib::Utf8ToWide(url));
  request.rawBodyMayBeText = true;  // a UTF-8 body is then not decoded at all
  HttpResult result;
  if (!request.Send(L"GET")) return result;
  result.status = ParseStatusCode(request.statusText);
  result.body = std::move(request.rawBody);
  result.ok = true;
  return result;
}

HttpResult HttpPost(const std::string& url, const std::string& body, const std::string& contentType) {
  HttpRequest request(minilib::Utf8ToWide(url));
  request.requestBody = body;
  request.extraHeaders = L"Content-Length: " + std::to_wstring(body.size()) + L"\r\nContent-Type: " +
                         minilib::Utf8ToWide(contentType) + L"\r\n";
  return Finish(request, L"POST");
}
