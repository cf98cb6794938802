/*
 * Turns the user's proxy settings into an ordered list of lookups, and maps each lookup to the
 * route source and log-on rule it carries.
 */
#include "http/ProxyFallback.h"

std::vector<ProxyLookup> PlanProxyLookups(const IeProxySettings& settings) {
  if (!settings.autoConfigUrl.empty()) {
    if (settings.autoDetect) return {ProxyLookup::kScript, ProxyLookup::kDetection};
    return {ProxyLookup::kScript};
  }
  if (IsUsableProxyText(settings.proxy) && settings.proxyBypass.size() <= kMaxProxyText)
    return {ProxyLookup::kNamedProxy};
  return {};
}

ProxyRouteSource SourceOfLookup(ProxyLookup lookup) {
  switch (lookup) {
    case ProxyLookup::kScript:
      return ProxyRouteSource::kScript;
    case ProxyLookup::kDetection:
      return ProxyRouteSource::kDetected;
    case ProxyLookup::kNamedProxy:
      return ProxyRouteSource::kNamed;
  }
  // Reached only for a value outside the enum; it maps to kDetected, a source that gets no user
  // credentials.
  return ProxyRouteSource::kDetected;
}

bool MayLogOnToScriptServer(ProxyLookup lookup) { return lookup == ProxyLookup::kScript; }

bool IsUsableProxyText(std::wstring_view proxy) {
  return !proxy.empty() && proxy.size() <= kMaxProxyText;
}
