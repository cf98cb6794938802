// What the clients ask of the user's Internet Explorer proxy settings when a send cannot
// reach the host.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "http/ProxyRoute.h"

// Proxy names and bypass lists longer than this do not fit the client's buffers.
constexpr size_t kMaxProxyText = 259;

struct IeProxySettings {
  std::wstring autoConfigUrl;  // empty when none
  std::wstring proxy;          // "host:port" (or a per-scheme list), empty when none
  std::wstring proxyBypass;
  bool autoDetect = false;     // the user turned automatic detection on
};

enum class ProxyLookup {
  kScript,      // ask the configuration script at the user's address for this URL
  kDetection,   // ask automatic detection (the script the network offers) for this URL
  kNamedProxy,  // the proxy named in the settings, with its bypass list
};

// The lookups to make, in order, until one answers (a script answering DIRECT is an
// answer: no proxy). The user's script wins over a named proxy; detection is asked only
// when the user turned it on, and only after the user's own script could not be asked. A
// proxy name or bypass list too long for the buffers is not used (cutting it could name
// another host). Empty: nothing to fall back to.
std::vector<ProxyLookup> PlanProxyLookups(const IeProxySettings& settings);

// The source a route found by `lookup` carries (and with it whether the user's
// credentials may answer its proxy).
ProxyRouteSource SourceOfLookup(ProxyLookup lookup);

// Whether the server of the looked-up script may be answered with the logged-on user's
// credentials when it asks for them: only the user's own script address, never one the
// network offered through detection.
bool MayLogOnToScriptServer(ProxyLookup lookup);

// A proxy name (from the caller or a script) fits when it is not empty and not too long.
bool IsUsableProxyText(std::wstring_view proxy);
