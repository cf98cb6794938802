#include "http/UserProxyRoute.h"

#include <mutex>
#include <string_view>

#include "http/ProxyFallback.h"
#include "http/WinHttpHandle.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"

namespace {

// The list is fetched and the packages downloaded on worker threads.
std::mutex routesLock;

ProxyRouteBook& Routes() {
  static ProxyRouteBook book;
  return book;
}

}  // namespace

UserProxyRoute FindUserProxyRoute(HINTERNET session, const std::wstring& url, uint32_t& lastError) {
  UserProxyRoute answer;
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config = {};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&config)) {
    lastError = GetLastError();
    MLOG_WARN(kTagDownload) << "WinHttpGetIEProxyConfigForCurrentUser failed error code: " << lastError;
    return answer;
  }
  GlobalString autoConfigUrl(config.lpszAutoConfigUrl);
  GlobalString ieProxy(config.lpszProxy);
  GlobalString ieBypass(config.lpszProxyBypass);
  IeProxySettings settings;
  if (autoConfigUrl) settings.autoConfigUrl = autoConfigUrl.Get();
  if (ieProxy) settings.proxy = ieProxy.Get();
  if (ieBypass) settings.proxyBypass = ieBypass.Get();

  switch (DecideProxyFallback(settings)) {
    case ProxyFallbackAction::kGiveUp:
      return answer;
    case ProxyFallbackAction::kUseNamedProxyNext:
      answer.source = UserProxyRoute::Source::kNamed;
      answer.route = ProxyRoute{settings.proxy, settings.proxyBypass};
      return answer;
    case ProxyFallbackAction::kAskScript:
      break;
  }

  WINHTTP_AUTOPROXY_OPTIONS options = {};
  options.dwFlags = WINHTTP_AUTOPROXY_AUTO_DETECT | WINHTTP_AUTOPROXY_CONFIG_URL;
  options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP;
  options.lpszAutoConfigUrl = settings.autoConfigUrl.c_str();
  options.fAutoLogonIfChallenged = TRUE;
  WINHTTP_PROXY_INFO info = {};
  BOOL found = WinHttpGetProxyForUrl(session, url.c_str(), &options, &info);
  if (!found && GetLastError() == ERROR_INVALID_PARAMETER) {
    // Some WinHTTP implementations refuse detection and a script URL together: the
    // script the user named is the one that counts.
    options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
    options.dwAutoDetectFlags = 0;
    found = WinHttpGetProxyForUrl(session, url.c_str(), &options, &info);
  }
  if (!found) {
    lastError = GetLastError();
    MLOG_WARN(kTagDownload) << "WinHttpGetProxyForUrl failed script: " << settings.autoConfigUrl
                            << " error code: " << lastError;
    return answer;
  }
  GlobalString scriptProxy(info.lpszProxy);
  GlobalString scriptBypass(info.lpszProxyBypass);
  if (info.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY || !scriptProxy ||
      !IsUsableProxyText(scriptProxy.Get()) ||
      (scriptBypass && std::wstring_view(scriptBypass.Get()).size() > kMaxProxyText))
    return answer;
  answer.source = UserProxyRoute::Source::kScript;
  answer.route = ProxyRoute{scriptProxy.Get(), scriptBypass ? scriptBypass.Get() : L""};
  return answer;
}

std::optional<ProxyRoute> RememberedProxyRoute(const std::wstring& host) {
  std::lock_guard<std::mutex> hold(routesLock);
  return Routes().Find(host);
}

void RememberProxyRoute(const std::wstring& host, const ProxyRoute& route) {
  std::lock_guard<std::mutex> hold(routesLock);
  Routes().Remember(host, route);
}

void ForgetProxyRoute(const std::wstring& host) {
  std::lock_guard<std::mutex> hold(routesLock);
  Routes().Forget(host);
}

HINTERNET OpenRouteSession(const std::wstring& userAgent, const ProxyRoute& route) {
  if (route.IsDefault())
    return WinHttpOpen(userAgent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                       WINHTTP_NO_PROXY_BYPASS, 0);
  return WinHttpOpen(userAgent.c_str(), WINHTTP_ACCESS_TYPE_NAMED_PROXY, route.proxy.c_str(),
                     route.bypass.empty() ? WINHTTP_NO_PROXY_BYPASS : route.bypass.c_str(), 0);
}
