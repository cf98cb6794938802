/*
 * Classifies send errors as route failures, picks the user's route as the one fallback, remembers
 * per host the routes that worked, and decides whether a proxy's 407 is answered with the user's
 * credentials and with which integrated scheme. ProxyRouteBook keys its map by the
 * ASCII-lowercased host, so each host has one entry.
 */
#include "http/ProxyRoute.h"

#include <algorithm>
#include <utility>

#include "utils/AsciiCase.h"

namespace {

// WinHTTP's codes, spelt out: this file builds without the platform headers.
constexpr uint32_t kTimeout = 12002;
constexpr uint32_t kNameNotResolved = 12007;
constexpr uint32_t kCannotConnect = 12029;
constexpr uint32_t kConnectionError = 12030;
constexpr uint32_t kBadAutoProxyScript = 12166;
constexpr uint32_t kUnableToDownloadScript = 12167;
constexpr uint32_t kAutoProxyServiceError = 12178;
constexpr uint32_t kAutodetectionFailed = 12180;
// Some WinHTTP implementations pass the socket's own error up instead.
constexpr uint32_t kSocketNetUnreachable = 10051;
constexpr uint32_t kSocketConnectionReset = 10054;
constexpr uint32_t kSocketTimedOut = 10060;
constexpr uint32_t kSocketRefused = 10061;
constexpr uint32_t kSocketHostUnreachable = 10065;
constexpr uint32_t kSocketHostNotFound = 11001;
constexpr uint32_t kSchemeNtlm = 0x2;
constexpr uint32_t kSchemeNegotiate = 0x10;

// Lowercases ASCII only, so "HOST" and "host" share an entry; other characters are kept as they
// are.
std::wstring HostKey(std::wstring_view host) {
  std::wstring key(host);
  for (wchar_t& c : key) c = utils::ToLowerAscii(c);
  return key;
}

}  // namespace

bool IsRouteFailure(uint32_t winHttpError) {
  switch (winHttpError) {
    case kTimeout:
    case kNameNotResolved:
    case kCannotConnect:
    case kConnectionError:
    case kBadAutoProxyScript:
    case kUnableToDownloadScript:
    case kAutoProxyServiceError:
    case kAutodetectionFailed:
    case kSocketNetUnreachable:
    case kSocketConnectionReset:
    case kSocketTimedOut:
    case kSocketRefused:
    case kSocketHostUnreachable:
    case kSocketHostNotFound:
      return true;
    default:
      return false;
  }
}

std::optional<ProxyRoute> ChooseFallbackRoute(const ProxyRoute& user, const std::vector<ProxyRoute>& tried) {
  // Whole routes are compared, source and bypass included, so the same proxy text from another
  // source counts as untried.
  if (user.IsDefault() || std::find(tried.begin(), tried.end(), user) != tried.end()) return std::nullopt;
  return user;
}

std::optional<ProxyRoute> ProxyRouteBook::Find(std::wstring_view host) const {
  auto found = routes_.find(HostKey(host));
  if (found == routes_.end()) return std::nullopt;
  return found->second;
}

void ProxyRouteBook::Remember(std::wstring_view host, ProxyRoute route) {
  // Overwrites any route already stored for the host.
  routes_[HostKey(host)] = std::move(route);
}

void ProxyRouteBook::Forget(std::wstring_view host) { routes_.erase(HostKey(host)); }

bool MayOfferUserCredentials(const ProxyRoute& route) {
  if (route.IsDefault()) return false;
  switch (route.source) {
    case ProxyRouteSource::kNamed:
    case ProxyRouteSource::kScript:
      return true;
    case ProxyRouteSource::kSystemDefault:
    case ProxyRouteSource::kDetected:
      return false;
  }
  // Values outside the enum get no credentials.
  return false;
}

uint32_t ChooseProxyAuthScheme(uint32_t supported, uint32_t first) {
  // Negotiate wins even when NTLM is also supported: supported 0x12 gives 0x10.
  if (supported & kSchemeNegotiate) return kSchemeNegotiate;
  if (supported & kSchemeNtlm) return kSchemeNtlm;
  // first is used only when all its bits are supported: first 0x4 with supported 0x5 gives 0x4,
  // and with supported 0x1 gives 0.
  if (first != 0 && (supported & first) == first) return first;
  return 0;
}
