// The WinHTTP edge of the route decision both HTTP clients share: the user's Internet
// Explorer proxy settings read and, for a configuration script, asked for one URL; and
// the routes that worked, remembered per host for the run (any thread).
#pragma once

#include <windows.h>
#include <winhttp.h>

#include <cstdint>
#include <optional>
#include <string>

#include "http/ProxyRoute.h"

// The route the user's settings give for `url` (its source says which lookup found it): a
// script at the user's address wins over a named proxy; automatic detection is asked only
// when the user turned it on and that script could not be asked. The system default (no
// proxy) when nothing applies or the script answers DIRECT. `session` is any open session
// (a script is fetched through it). A failing call is logged and its code left in lastError.
ProxyRoute FindUserProxyRoute(HINTERNET session, const std::wstring& url, uint32_t& lastError);

std::optional<ProxyRoute> RememberedProxyRoute(const std::wstring& host);
void RememberProxyRoute(const std::wstring& host, const ProxyRoute& route);
void ForgetProxyRoute(const std::wstring& host);

// A session opened on `route` (the system default, or the named proxy with its bypass list;
// a per-request proxy option is not honoured by every WinHTTP). Null on failure, with the
// error left in GetLastError; a proxy's failure is logged here for both clients.
HINTERNET OpenRouteSession(const std::wstring& userAgent, const ProxyRoute& route);
