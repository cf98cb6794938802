// The route a request takes to its host (the system's WinHTTP default or a named proxy),
// and the routes that worked, remembered per host for the rest of the run.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where a route came from: the system's WinHTTP default, the proxy named in the user's
// settings, the proxy the configuration script at the user's own address gave, or the
// proxy automatic detection found (anyone on the local network can answer detection).
enum class ProxyRouteSource { kSystemDefault, kNamed, kScript, kDetected };

struct ProxyRoute {
  std::wstring proxy;   // "host:port" (or a per-scheme list); empty: the system's default
  std::wstring bypass;  // the proxy's bypass list, empty when none
  ProxyRouteSource source = ProxyRouteSource::kSystemDefault;

  bool IsDefault() const { return proxy.empty(); }
  bool operator==(const ProxyRoute&) const = default;
};

// True when a send failed before any server answered on this route (the host name did not
// resolve, the connection failed or timed out, the proxy could not be found or used): another
// route may reach the host. A certificate or an answer from the server is no route failure.
bool IsRouteFailure(uint32_t winHttpError);

// The route to send on after a send on another could not reach the host: the one the
// user's settings give (`user`), unless that is the system default (nothing else to try)
// or is among the routes `tried` already. None: there is no new route.
std::optional<ProxyRoute> ChooseFallbackRoute(const ProxyRoute& user, const std::vector<ProxyRoute>& tried);

// Host names compare without ASCII case (the configuration script may route hosts
// differently, so the key is the host, not the whole URL).
class ProxyRouteBook {
 public:
  std::optional<ProxyRoute> Find(std::wstring_view host) const;
  void Remember(std::wstring_view host, ProxyRoute route);
  void Forget(std::wstring_view host);

 private:
  std::map<std::wstring, ProxyRoute> routes_;
};

// True when a proxy's 407 on `route` may be answered with the logged-on user's own
// credentials: only a proxy the user chose (named, or given by the user's script). A
// detected proxy, or one the system default reached, gets none. Even then the platform's
// automatic log-on policy (left at its default) decides whether they are sent.
bool MayOfferUserCredentials(const ProxyRoute& route);

// The scheme to answer a proxy's 407 with, from WinHttpQueryAuthSchemes' `supported` set
// and `first` choice, for the logged-on user's own credentials (no user name): Negotiate,
// else NTLM, the integrated ones; else the proxy's first choice. 0 when none is offered.
uint32_t ChooseProxyAuthScheme(uint32_t supported, uint32_t first);
