#include "http/ProxyFallback.h"

#include <gtest/gtest.h>

namespace {

using Plan = std::vector<ProxyLookup>;
constexpr ProxyLookup kScript = ProxyLookup::kScript;
constexpr ProxyLookup kDetection = ProxyLookup::kDetection;
constexpr ProxyLookup kNamed = ProxyLookup::kNamedProxy;

TEST(PlanProxyLookups, UsersScriptFirstDetectionOnlyWhenTurnedOn) {
  const std::wstring tooLong(kMaxProxyText + 1, L'p');
  const struct {
    IeProxySettings settings;
    Plan plan;
  } cases[] = {
      {{L"", L"", L"", false}, Plan{}},
      // Detection turned on but no script address: detection is not asked on its own.
      {{L"", L"", L"", true}, Plan{}},
      {{L"http://pac.corp/proxy.pac", L"", L"", false}, Plan{kScript}},
      {{L"http://pac.corp/proxy.pac", L"", L"", true}, Plan{kScript, kDetection}},
      // A script address wins over a named proxy, with or without detection.
      {{L"http://pac.corp/proxy.pac", L"proxy:8080", L"", false}, Plan{kScript}},
      {{L"http://pac.corp/proxy.pac", L"proxy:8080", L"", true}, Plan{kScript, kDetection}},
      {{L"", L"proxy:8080", L"", false}, Plan{kNamed}},
      {{L"", L"proxy:8080", L"", true}, Plan{kNamed}},
      {{L"", L"proxy:8080", L"<local>;*.corp", false}, Plan{kNamed}},
      {{L"", std::wstring(kMaxProxyText, L'p'), L"", false}, Plan{kNamed}},
      {{L"", tooLong, L"", true}, Plan{}},
      {{L"", L"proxy:8080", tooLong, false}, Plan{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.settings.autoConfigUrl << " | " << c.settings.proxy.size() << " | "
                                    << c.settings.proxyBypass.size() << " | " << c.settings.autoDetect);
    EXPECT_EQ(PlanProxyLookups(c.settings), c.plan);
  }
}

// Which lookup's proxy the user's own credentials may answer, and which script server may
// be logged on to: only what the user chose, never what the network offered.
TEST(PlanProxyLookups, OnlyTheUsersChoicesMayGetCredentials) {
  const struct {
    ProxyLookup lookup;
    ProxyRouteSource source;
    bool proxyGetsCredentials;
    bool scriptServerGetsCredentials;
  } cases[] = {
      {kScript, ProxyRouteSource::kScript, true, true},
      {kNamed, ProxyRouteSource::kNamed, true, false},
      {kDetection, ProxyRouteSource::kDetected, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.lookup));
    EXPECT_EQ(SourceOfLookup(c.lookup), c.source);
    EXPECT_EQ(MayOfferUserCredentials(ProxyRoute{L"proxy:8080", L"", SourceOfLookup(c.lookup)}),
              c.proxyGetsCredentials);
    EXPECT_EQ(MayLogOnToScriptServer(c.lookup), c.scriptServerGetsCredentials);
  }
}

}  // namespace
