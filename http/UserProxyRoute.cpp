/*
 * Turns the user's Internet Explorer proxy settings into one route for a URL. The settings are
 * read, PlanProxyLookups orders the lookups, and the first named proxy or the first auto-proxy
 * answer wins; the system default applies otherwise. Routes that worked sit in one process-wide
 * ProxyRouteBook, reached only through the find, remember and forget calls under routesLock.
 * OpenRouteSession opens a WinHTTP session on a route, using either the default access type or the
 * named proxy with its bypass list.
 */
#include "http/UserProxyRoute.h"

#include <mutex>
#include <optional>
#include <string_view>

#include "http/ProxyFallback.h"
#include "http/WinHttpHandle.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"

namespace {

// The list is fetched and the packages downloaded on worker threads.
std::mutex routesLock;

// A function-local static built on first use; every read or change of it in this file holds
// routesLock.
ProxyRouteBook& Routes() {
  static ProxyRouteBook book;
  return book;
}

// Asks the script at the user's address, or automatic detection (by DHCP), for the proxy
// of `url`. Nothing when the lookup failed; the system default when the script answered
// DIRECT or with a proxy too long to use.
std::optional<ProxyRoute> AskAutoProxy(HINTERNET session, const std::wstring& url, ProxyLookup lookup,
                                       const std::wstring& scriptUrl, uint32_t& lastError) {
  WINHTTP_AUTOPROXY_OPTIONS options = {};
  // Detection asks only DHCP for the script's location; the other branch uses the script address
  // the user set.
  if (lookup == ProxyLookup::kDetection) {
    options.dwFlags = WINHTTP_AUTOPROXY_AUTO_DETECT;
    options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP;
  } else {
    options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
    options.lpszAutoConfigUrl = scriptUrl.c_str();
  }
  // The automatic log-on policy is left at the system's default (intranet hosts only).
  options.fAutoLogonIfChallenged = MayLogOnToScriptServer(lookup) ? TRUE : FALSE;
  WINHTTP_PROXY_INFO info = {};
  // A nullopt lets FindUserProxyRoute go on to the next planned lookup, with this error left in
  // lastError.
  if (!WinHttpGetProxyForUrl(session, url.c_str(), &options, &info)) {
    lastError = GetLastError();
    if (lookup == ProxyLookup::kDetection)
      MLOG_WARN(kTagDownload) << "WinHttpGetProxyForUrl failed detection" << minilib::ErrorCode(lastError);
    else
      MLOG_WARN(kTagDownload) << "WinHttpGetProxyForUrl failed script: " << scriptUrl << minilib::ErrorCode(lastError);
    return std::nullopt;
  }
  // Both strings were allocated by WinHttpGetProxyForUrl; these owners free them on every return
  // below.
  GlobalString proxy(info.lpszProxy);
  GlobalString bypass(info.lpszProxyBypass);
  // An engaged but default route stops the lookup loop, so a DIRECT answer is not retried with the
  // next lookup.
  if (info.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY || !proxy || !IsUsableProxyText(proxy.Get()) ||
      (bypass && std::wstring_view(bypass.Get()).size() > kMaxProxyText))
    return ProxyRoute{};
  return ProxyRoute{proxy.Get(), bypass ? bypass.Get() : L"", SourceOfLookup(lookup)};
}

}  // namespace

ProxyRoute FindUserProxyRoute(HINTERNET session, const std::wstring& url, uint32_t& lastError) {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config = {};
  // Unreadable settings give the default route without any lookup.
  if (!WinHttpGetIEProxyConfigForCurrentUser(&config)) {
    lastError = GetLastError();
    MLOG_WARN(kTagDownload) << "WinHttpGetIEProxyConfigForCurrentUser failed" << minilib::ErrorCode(lastError);
    return ProxyRoute{};
  }
  GlobalString autoConfigUrl(config.lpszAutoConfigUrl);
  GlobalString ieProxy(config.lpszProxy);
  GlobalString ieBypass(config.lpszProxyBypass);
  IeProxySettings settings;
  if (autoConfigUrl) settings.autoConfigUrl = autoConfigUrl.Get();
  if (ieProxy) settings.proxy = ieProxy.Get();
  if (ieBypass) settings.proxyBypass = ieBypass.Get();
  settings.autoDetect = config.fAutoDetect != FALSE;

  // A named proxy ends the loop at once; a failed auto lookup falls through to the next one in the
  // plan.
  for (ProxyLookup lookup : PlanProxyLookups(settings)) {
    if (lookup == ProxyLookup::kNamedProxy)
      return ProxyRoute{settings.proxy, settings.proxyBypass, SourceOfLookup(lookup)};
    if (auto found = AskAutoProxy(session, url, lookup, settings.autoConfigUrl, lastError)) return *found;
  }
  // Reached when the plan is empty or every lookup failed; lastError then holds the last failure.
  return ProxyRoute{};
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
  HINTERNET session = WinHttpOpen(userAgent.c_str(), WINHTTP_ACCESS_TYPE_NAMED_PROXY, route.proxy.c_str(),
                                  route.bypass.empty() ? WINHTTP_NO_PROXY_BYPASS : route.bypass.c_str(), 0);
  if (!session) {
    const DWORD error = GetLastError();
    MLOG_WARN(kTagDownload) << "WinHttpOpen for proxy " << route.proxy << " failed" << minilib::ErrorCode(error);
    // Puts back WinHttpOpen's code so the caller reads it after the log line.
    SetLastError(error);  // the caller reports it too
  }
  return session;
}
