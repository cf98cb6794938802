#include "http/ProxyRoute.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

TEST(IsRouteFailure, OnlyFailuresBeforeAnyServerAnswered) {
  const struct {
    uint32_t error;
    bool routeFailure;
  } cases[] = {
      {12002, true},   // time-out
      {12007, true},   // name not resolved
      {12029, true},   // cannot connect
      {12030, true},   // connection error
      {12166, true},   // bad configuration script
      {12167, true},   // script not downloadable
      {12180, true},   // detection failed
      {10054, true},   // the socket's own codes, as some WinHTTP implementations report them:
      {10060, true},   // reset, timed out, refused, unreachable, host unknown
      {10061, true},
      {10065, true},
      {10051, true},
      {11001, true},
      {10055, false},  // no buffer space: not the route's fault
      {12157, false},  // secure channel error: another route meets the same certificate
      {12175, false},  // secure failure
      {12152, false},  // invalid server response: a server answered
      {12005, false},  // invalid URL
      {0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(IsRouteFailure(c.error), c.routeFailure);
  }
}

TEST(ProxyRouteBook, RemembersPerHostWithoutCase) {
  ProxyRouteBook book;
  EXPECT_FALSE(book.Find(L"dl.example").has_value());

  const ProxyRoute proxy{L"127.0.0.1:3128", L"<local>"};
  book.Remember(L"DL.Example", proxy);
  book.Remember(L"other.example", ProxyRoute{});
  EXPECT_EQ(book.Find(L"dl.example"), proxy);
  EXPECT_EQ(book.Find(L"other.example"), ProxyRoute{});
  EXPECT_TRUE(book.Find(L"other.example")->IsDefault());
  EXPECT_FALSE(book.Find(L"dl.example.evil").has_value());

  // A later route replaces the earlier one; forgetting one host leaves the others.
  const ProxyRoute script{L"10.0.0.1:8080", L""};
  book.Remember(L"dl.example", script);
  EXPECT_EQ(book.Find(L"DL.EXAMPLE"), script);
  book.Forget(L"Dl.Example");
  EXPECT_FALSE(book.Find(L"dl.example").has_value());
  EXPECT_TRUE(book.Find(L"other.example").has_value());
}

TEST(ProxyRouteBook, KeepsWhereARouteCameFrom) {
  // A package transfer starting on the list's route must still know whether its proxy was
  // the user's choice or a detected one.
  ProxyRouteBook book;
  const ProxyRoute detected{L"10.0.0.9:8080", L"", ProxyRouteSource::kDetected};
  book.Remember(L"dl.example", detected);
  EXPECT_EQ(book.Find(L"dl.example"), detected);
  EXPECT_FALSE(MayOfferUserCredentials(*book.Find(L"dl.example")));
  EXPECT_NE(detected, (ProxyRoute{L"10.0.0.9:8080", L"", ProxyRouteSource::kNamed}));
}

TEST(ChooseFallbackRoute, TheUsersRouteUnlessDefaultOrTried) {
  const ProxyRoute named{L"proxy:8080", L"", ProxyRouteSource::kNamed};
  const ProxyRoute script{L"proxy:8080", L"<local>", ProxyRouteSource::kScript};
  const ProxyRoute none;
  const struct {
    const char* what;
    ProxyRoute user;
    std::vector<ProxyRoute> tried;
    std::optional<ProxyRoute> chosen;
  } cases[] = {
      {"named, nothing tried", named, {}, named},
      {"named after the default", named, {none}, named},
      {"named tried already", named, {none, named}, std::nullopt},
      {"the same proxy from another source is another route", script, {none, named}, script},
      {"settings give the default", none, {}, std::nullopt},
      {"settings give the default, tried", none, {none}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ChooseFallbackRoute(c.user, c.tried), c.chosen);
  }
}

TEST(MayOfferUserCredentials, OnlyToAProxyTheUserChose) {
  const struct {
    ProxyRoute route;
    bool offer;
  } cases[] = {
      {{L"proxy:8080", L"", ProxyRouteSource::kNamed}, true},
      {{L"proxy:8080", L"<local>", ProxyRouteSource::kScript}, true},
      {{L"proxy:8080", L"", ProxyRouteSource::kDetected}, false},
      // The system default has no proxy of ours to answer, whatever it names.
      {{L"", L"", ProxyRouteSource::kSystemDefault}, false},
      {{L"proxy:8080", L"", ProxyRouteSource::kSystemDefault}, false},
      {{L"", L"", ProxyRouteSource::kNamed}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.route.proxy << " " << static_cast<int>(c.route.source));
    EXPECT_EQ(MayOfferUserCredentials(c.route), c.offer);
  }
}

TEST(ChooseProxyAuthScheme, IntegratedSchemesFirst) {
  constexpr uint32_t basic = 0x1, ntlm = 0x2, digest = 0x8, negotiate = 0x10;
  const struct {
    uint32_t supported, first, chosen;
  } cases[] = {
      {negotiate | ntlm | basic, basic, negotiate},
      {ntlm | basic, basic, ntlm},
      {basic | digest, digest, digest},
      {basic, basic, basic},
      {basic, digest, 0},  // a first choice outside the offered set is no choice
      {0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.supported << " first " << c.first);
    EXPECT_EQ(ChooseProxyAuthScheme(c.supported, c.first), c.chosen);
  }
}

}  // namespace
