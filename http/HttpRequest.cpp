#include "http/HttpRequest.h"

#include <new>
#include <optional>
#include <utility>

#include "http/BodyDecode.h"
#include "http/HeaderQuery.h"
#include "http/ProxyFallback.h"
#include "http/RequestTarget.h"
#include "http/ResponseFields.h"
#include "http/UserProxyRoute.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "utils/AsciiCase.h"

namespace {

constexpr int kAttempts = 3;
constexpr DWORD kHostBuffer = 260;    // characters, terminator included
constexpr DWORD kTargetBuffer = 1300;
constexpr size_t kFirstBodyBuffer = 10240;
// A response announcing more is not trusted with memory before its bytes arrive.
constexpr uint64_t kMaxAnnouncedBodyReserve = 256ull * 1024 * 1024;
constexpr DWORD kIgnoreCertificateErrors = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_CN_INVALID |
                                           SECURITY_FLAG_IGNORE_CERT_DATE_INVALID;  // 0x3100

// The receive time-out also bounds the wait for the response headers: some WinHTTP
// implementations otherwise wait for them without limit.
void ApplyTimeouts(HINTERNET session, int resolve, int connect, int send, int receive) {
  WinHttpSetTimeouts(session, resolve, connect, send, receive);
  DWORD responseTimeout = receive > 0 ? static_cast<DWORD>(receive) : INFINITE;
  WinHttpSetOption(session, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseTimeout, sizeof(responseTimeout));
}

bool WriteBody(HINTERNET request, const std::string& body) {
  size_t offset = 0;
  while (offset < body.size()) {
    DWORD written = 0;
    if (!WinHttpWriteData(request, body.data() + offset, static_cast<DWORD>(body.size() - offset), &written))
      return false;
    if (written == 0) return false;
    offset += written;
  }
  return true;
}

}  // namespace

HttpRequest::HttpRequest(std::wstring url) : url(std::move(url)) {}

bool HttpRequest::Send(const std::wstring& method) {
  attemptsMade = 0;
  bufferFailed_ = false;
  if (url.empty()) {
    lastError = 3;
    return false;
  }
  if (utils::EqualsIgnoreAsciiCase(method, L"GET")) {
    method_ = L"GET";
  } else if (utils::EqualsIgnoreAsciiCase(method, L"POST")) {
    method_ = L"POST";
  } else {
    lastError = ERROR_INVALID_PARAMETER;  // 87
    return false;
  }

  if (!session) {
    // A caller-named proxy is the session's route; otherwise the system's WinHTTP setting.
    bool named = IsUsableProxyText(proxy);
    if (!proxy.empty() && !named) MLOG_WARN(kTagDownload) << "proxy name too long, not used: " << proxy;
    session.Reset(WinHttpOpen(userAgent.c_str(), named ? WINHTTP_ACCESS_TYPE_NAMED_PROXY : WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                              named ? proxy.c_str() : WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) {
      lastError = GetLastError();
      MLOG_WARN(kTagDownload) << "WinHttpOpen failed" << minilib::ErrorCode(lastError);
      return false;
    }
  }
  ApplyTimeouts(session.Get(), resolveTimeout, connectTimeout, sendTimeout, receiveTimeout);

  wchar_t hostBuffer[kHostBuffer] = {};
  wchar_t pathBuffer[kTargetBuffer] = {};
  wchar_t extraBuffer[kTargetBuffer] = {};
  URL_COMPONENTS parts = {};
  parts.dwStructSize = sizeof(parts);
  parts.lpszHostName = hostBuffer;
  parts.dwHostNameLength = kHostBuffer;
  parts.lpszUrlPath = pathBuffer;
  parts.dwUrlPathLength = kTargetBuffer;
  parts.lpszExtraInfo = extraBuffer;
  parts.dwExtraInfoLength = kTargetBuffer;
  if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) {
    MLOG_WARN(kTagDownload) << "WinHttpCrackUrl failed url: " << url << minilib::ErrorCode(GetLastError());
    return false;
  }
  std::wstring target = std::wstring(pathBuffer, parts.dwUrlPathLength) + std::wstring(extraBuffer, parts.dwExtraInfoLength);
  if (target.size() >= kTargetBuffer) {
    MLOG_WARN(kTagDownload) << "url path too long: " << static_cast<unsigned>(target.size()) << " characters";
    return false;
  }
  host.assign(hostBuffer, parts.dwHostNameLength);
  target_ = EscapeRequestTarget(target);
  port_ = parts.nPort;
  secure_ = parts.nScheme == INTERNET_SCHEME_HTTPS;

  bool complete = false;
  for (int attempt = 1; attempt <= kAttempts && !complete; ++attempt) {
    attemptsMade = attempt;
    // A fresh request per attempt: each carries the extra headers and the cookie once.
    Exchange exchange;
    if (!OpenExchange(exchange)) return false;
    if (!SendRequest(exchange.request.Get())) {
      lastError = GetLastError();
      MLOG_WARN(kTagDownload) << "WinHttpSendRequest failed url: " << url << minilib::ErrorCode(lastError);
      if (!FallBackToIeProxy(exchange)) continue;
    }
    if (!requestBody.empty() && !WriteBody(exchange.request.Get(), requestBody)) {
      lastError = GetLastError();
      MLOG_WARN(kTagDownload) << "WinHttpWriteData failed" << minilib::ErrorCode(lastError);
    }
    if (!WinHttpReceiveResponse(exchange.request.Get(), nullptr)) {
      lastError = GetLastError();
      MLOG_WARN(kTagDownload) << "WinHttpReceiveResponse failed url: " << url << minilib::ErrorCode(lastError);
      continue;
    }
    Attempt outcome = ReadResponse(exchange.request.Get());
    if (outcome == Attempt::kStop) return false;
    complete = outcome == Attempt::kComplete;
  }
  // The file download client starts on this route for the same host (a caller-named proxy
  // is the caller's own choice, not the user's network).
  if (complete && proxy.empty()) RememberProxyRoute(host, route_);
  return complete && !bufferFailed_;
}

HINTERNET HttpRequest::SessionForRoute() {
  if (route_.IsDefault()) return session.Get();
  if (!routeSession_ || openRouteProxy_ != route_.proxy) {
    // WinHTTP implementations differ in honouring a per-request proxy option; a session
    // opened for the named proxy routes every implementation the same way.
    routeSession_.Reset(OpenRouteSession(userAgent, route_));
    if (!routeSession_) {
      lastError = GetLastError();
      return nullptr;
    }
    ApplyTimeouts(routeSession_.Get(), resolveTimeout, connectTimeout, sendTimeout, receiveTimeout);
    openRouteProxy_ = route_.proxy;
  }
  return routeSession_.Get();
}

bool HttpRequest::OpenExchange(Exchange& exchange) {
  HINTERNET route = SessionForRoute();
  if (route == nullptr) return false;
  exchange.request.Reset();
  exchange.connection.Reset(WinHttpConnect(route, host.c_str(), port_, 0));
  if (!exchange.connection) {
    MLOG_WARN(kTagDownload) << "WinHttpConnect failed host: " << host << minilib::ErrorCode(GetLastError());
    return false;
  }
  // The target is escaped already; WinHTTP sends it as it stands.
  DWORD flags = WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY;
  if (secure_) flags |= WINHTTP_FLAG_SECURE;
  exchange.request.Reset(WinHttpOpenRequest(exchange.connection.Get(), method_.c_str(), target_.c_str(), nullptr,
                                            WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
  if (!exchange.request) {
    MLOG_WARN(kTagDownload) << "WinHttpOpenRequest failed url: " << url << minilib::ErrorCode(GetLastError());
    return false;
  }
  if (secure_ && !verifyCertificate) {
    DWORD ignore = kIgnoreCertificateErrors;
    WinHttpSetOption(exchange.request.Get(), WINHTTP_OPTION_SECURITY_FLAGS, &ignore, sizeof(ignore));
  }
  AddHeaders(exchange.request.Get());
  return true;
}

void HttpRequest::AddHeaders(HINTERNET request) {
  const DWORD flags = WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_COALESCE_WITH_SEMICOLON;
  if (!extraHeaders.empty() &&
      !WinHttpAddRequestHeaders(request, extraHeaders.c_str(), static_cast<DWORD>(extraHeaders.size()), flags)) {
    lastError = GetLastError();
    MLOG_WARN(kTagDownload) << "WinHttpAddRequestHeaders failed" << minilib::ErrorCode(lastError);
  }
  if (!requestCookie.empty()) {
    std::wstring header = L"Cookie: " + requestCookie;
    if (!WinHttpAddRequestHeaders(request, header.c_str(), static_cast<DWORD>(header.size()), flags)) {
      lastError = GetLastError();
      MLOG_WARN(kTagDownload) << "adding the cookie header failed" << minilib::ErrorCode(lastError);
    }
  }
  if (!proxyUser.empty() && (!proxy.empty() || !route_.IsDefault())) {
    if (!WinHttpSetOption(request, WINHTTP_OPTION_PROXY_USERNAME, const_cast<wchar_t*>(proxyUser.c_str()),
                          static_cast<DWORD>(proxyUser.size() * sizeof(wchar_t))))
      lastError = GetLastError();
    if (!proxyPassword.empty() &&
        !WinHttpSetOption(request, WINHTTP_OPTION_PROXY_PASSWORD, const_cast<wchar_t*>(proxyPassword.c_str()),
                          static_cast<DWORD>(proxyPassword.size() * sizeof(wchar_t))))
      lastError = GetLastError();
  }
}

bool HttpRequest::SendRequest(HINTERNET request) {
  // The total length names the body written after the send, so a body goes out with a
  // matching Content-Length whether or not the caller's headers carry one.
  return WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0,
                            static_cast<DWORD>(requestBody.size()), 0) != FALSE;
}

bool HttpRequest::FallBackToIeProxy(Exchange& exchange) {
  // Nothing is ruled out here: each failed send asks the settings again, and a named proxy
  // that failed is taken again by the next attempt.
  std::optional<ProxyRoute> user = ChooseFallbackRoute(FindUserProxyRoute(session.Get(), url, lastError), {});
  if (!user) return false;
  switch (user->source) {
    case ProxyRouteSource::kSystemDefault:
      return false;
    case ProxyRouteSource::kNamed:
      MLOG_INFO(kTagDownload) << "next attempt through the IE proxy " << user->proxy;
      route_ = std::move(*user);
      return false;
    case ProxyRouteSource::kScript:
      MLOG_INFO(kTagDownload) << "sending again through the script's proxy " << user->proxy;
      break;
    case ProxyRouteSource::kDetected:
      MLOG_INFO(kTagDownload) << "sending again through the detected proxy " << user->proxy;
      break;
  }
  route_ = std::move(*user);
  if (!OpenExchange(exchange)) return false;
  if (!SendRequest(exchange.request.Get())) {
    lastError = GetLastError();
    MLOG_WARN(kTagDownload) << "WinHttpSendRequest through proxy failed" << minilib::ErrorCode(lastError);
    return false;
  }
  return true;
}

HttpRequest::Attempt HttpRequest::ReadResponse(HINTERNET request) {
  responseHeaders = QueryHeaderText(request, WINHTTP_QUERY_RAW_HEADERS_CRLF);
  ResponseHeaderFields fields = ReadResponseHeaderFields(responseHeaders);
  if (fields.charset && !skipCharsetDetection) charset = *fields.charset;
  contentLength = fields.contentLength;
  location = fields.location;
  cookies = fields.cookies;
  statusText = QueryHeaderText(request, WINHTTP_QUERY_STATUS_CODE);

  // WinHTTP's own parse of the header, not the pattern: another header may end in the name.
  std::optional<uint64_t> declaredLength =
      ParseContentLengthText(QueryHeaderText(request, WINHTTP_QUERY_CONTENT_LENGTH));
  bool stopAll = false;
  bool bodyWhole = ReadBody(request, declaredLength, stopAll);
  if (stopAll) return Attempt::kStop;
  if (!bodyWhole && !bufferFailed_) return Attempt::kFailed;
  textIsRawBody = rawBodyMayBeText && BodyIsItsOwnUtf8Text(rawBody, charset);
  if (textIsRawBody) {
    responseText.clear();
  } else {
    responseText = DecodeBody(rawBody, charset);
  }
  if (bufferFailed_) return Attempt::kComplete;  // the send reports false
  if (method_ == L"GET" &&
      (textIsRawBody ? IsTruncatedHtmlPage(std::string_view(rawBody)) : IsTruncatedHtmlPage(responseText))) {
    lastError = ERROR_INVALID_DATA;  // 13
    MLOG_WARN(kTagDownload) << "html page without its closing tag url: " << url;
    return Attempt::kFailed;
  }
  return Attempt::kComplete;
}

// False when the body did not arrive whole: a read failed, or the connection ended before
// the announced Content-Length. stopAll: not even the first buffer could be had.
bool HttpRequest::ReadBody(HINTERNET request, std::optional<uint64_t> declaredLength, bool& stopAll) {
  std::string body;
  try {
    body.reserve(kFirstBodyBuffer);
  } catch (const std::bad_alloc&) {
    stopAll = true;
    return false;
  }
  size_t capacity = kFirstBodyBuffer;
  // An announced length is room taken at once: growing by doubling holds the old and the
  // new buffer together at each step, up to three times the body at the last one. Should
  // that much not be free, doubling goes on as before and fails where it must.
  if (declaredLength && *declaredLength > capacity && *declaredLength <= kMaxAnnouncedBodyReserve) {
    try {
      body.reserve(static_cast<size_t>(*declaredLength));
      capacity = static_cast<size_t>(*declaredLength);
    } catch (const std::bad_alloc&) {
    }
  }
  bool whole = true;
  for (;;) {
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request, &available)) {
      lastError = GetLastError();
      MLOG_WARN(kTagDownload) << "WinHttpQueryDataAvailable failed url: " << url << minilib::ErrorCode(lastError);
      whole = false;
      break;
    }
    if (progressCallback && contentLength != 0) progressCallback(body.size() * 100.0 / contentLength);
    if (available == 0) break;
    size_t needed = body.size() + available;
    if (needed > capacity) {
      size_t grown = capacity;
      while (grown < needed) grown *= 2;
      try {
        body.reserve(grown);
      } catch (const std::bad_alloc&) {
        bufferFailed_ = true;
        MLOG_WARN(kTagDownload) << "response body too large for memory url: " << url;
        break;
      }
      capacity = grown;
    }
    size_t used = body.size();
    body.resize(needed);
    DWORD read = 0;
    if (!WinHttpReadData(request, body.data() + used, available, &read)) {
      lastError = GetLastError();
      MLOG_WARN(kTagDownload) << "WinHttpReadData failed url: " << url << minilib::ErrorCode(lastError);
      body.resize(used);
      whole = false;
      break;
    }
    body.resize(used + read);
  }
  if (whole && !bufferFailed_ && declaredLength && body.size() < *declaredLength) {
    lastError = ERROR_WINHTTP_CONNECTION_ERROR;
    MLOG_WARN(kTagDownload) << "response ended after " << static_cast<unsigned>(body.size()) << " of "
                          << static_cast<unsigned long long>(*declaredLength) << " bytes url: " << url;
    whole = false;
  }
  if (progressCallback)
    progressCallback(contentLength != 0 ? body.size() * 100.0 / contentLength : 100.0);
  rawBody = std::move(body);
  return whole;
}
