#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "VXMacID/AdapterChoice.h"

namespace {

using namespace VXMacID;

TEST(AdapterRank, FromMediaSubTypeAndDeviceInstance) {
  struct Case {
    std::optional<uint32_t> media;
    std::optional<std::string> pnp;
    AdapterRank want;
  };
  const Case cases[] = {
      {1, "PCI\\VEN_8086&DEV_15B8", kRankPciWired},
      {1, "pci\\VEN_8086&DEV_15B8", kRankOtherWired},  // exact case
      {1, "USB\\VID_0BDA&PID_8153", kRankOtherWired},
      {1, "ROOT\\NET\\0000", kRankOtherWired},
      {1, "PC", kRankOtherWired},
      {1, "", kRankOtherWired},
      {2, "PCI\\VEN_8086&DEV_24FD", kRankWireless},
      {2, "USB\\VID_0BDA", kRankWireless},
      {0, "PCI\\VEN_8086", kRankUnknown},
      {3, "PCI\\VEN_8086", kRankUnknown},
      {std::nullopt, "PCI\\VEN_8086", kRankUnknown},  // no MediaSubType
      {1, std::nullopt, kRankUnknown},                 // no PnpInstanceID
  };
  for (const Case& c : cases) {
    std::optional<std::string_view> pnp;
    if (c.pnp) pnp = *c.pnp;
    EXPECT_EQ(RankFromClassValues(c.media, pnp), c.want)
        << (c.media ? std::to_string(*c.media) : "-") << " " << c.pnp.value_or("-");
  }
}

constexpr MacAddress kUsb = {0x00, 0xE0, 0x4C, 0x68, 0x00, 0x01};
constexpr MacAddress kPci = {0x3C, 0x7C, 0x3F, 0x10, 0x20, 0x30};
constexpr MacAddress kWifi = {0xA4, 0x34, 0xD9, 0x11, 0x22, 0x33};
constexpr MacAddress kVpn = {0x02, 0x50, 0x41, 0x00, 0x00, 0x01};
constexpr MacAddress kZero = {};

TEST(AdapterChoice, FirstIsTheDefaultOnlyABetterEthernetOrPppReplacesIt) {
  struct Case {
    const char* name;
    std::vector<AdapterEntry> list;
    MacAddress want;
  };
  const Case cases[] = {
      {"USB Ethernet first, then PCI Ethernet", {{kRankOtherWired, 6, kUsb}, {kRankPciWired, 6, kPci}}, kPci},
      {"wireless first, then PCI Ethernet", {{kRankWireless, 71, kWifi}, {kRankPciWired, 6, kPci}}, kPci},
      {"PCI Ethernet first, then wireless", {{kRankPciWired, 6, kPci}, {kRankWireless, 71, kWifi}}, kPci},
      {"a later wireless never replaces, whatever its rank", {{kRankUnknown, 6, kUsb}, {kRankWireless, 71, kWifi}}, kUsb},
      {"PPP of better rank replaces", {{kRankUnknown, 6, kUsb}, {kRankOtherWired, 23, kVpn}}, kVpn},
      {"equal rank does not replace", {{kRankOtherWired, 6, kUsb}, {kRankOtherWired, 6, kVpn}}, kUsb},
      {"first adapter of any type and rank is taken", {{kRankUnknown, 71, kWifi}}, kWifi},
      {"an all-zero first address is passed over", {{kRankPciWired, 6, kZero}, {kRankUnknown, 24, kVpn}}, kVpn},
      {"the best one wins in a longer list",
       {{kRankUnknown, 6, kVpn}, {kRankOtherWired, 6, kUsb}, {kRankWireless, 71, kWifi}, {kRankPciWired, 6, kPci}}, kPci},
      {"empty list", {}, kZero},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseAdapterAddress(c.list), c.want) << c.name;
}

TEST(AdapterChoice, NetbiosOnlyWhenTheListGaveNothingThenTheFallback) {
  struct Case {
    const char* name;
    std::optional<MacAddress> list;
    std::optional<MacAddress> netbios;
    bool netbiosAsked;
    const char* text;
  };
  const Case cases[] = {
      {"list answers", kPci, kUsb, false, "3c7c3f102030"},
      // A list longer than the buffer, or no iphlpapi: the method yields nothing.
      {"no list, NetBIOS answers", std::nullopt, kUsb, true, "00e04c680001"},
      {"list of zero addresses, NetBIOS answers", kZero, kUsb, true, "00e04c680001"},
      {"no list, no NetBIOS", std::nullopt, std::nullopt, true, "1a2b3c4d5e6f"},
      {"no list, NetBIOS all zero", std::nullopt, kZero, true, "1a2b3c4d5e6f"},
  };
  for (const Case& c : cases) {
    bool asked = false;
    const MacAddress mac = SettleMacAddress(c.list, [&] {
      asked = true;
      return c.netbios;
    });
    EXPECT_EQ(MacText(mac), c.text) << c.name;
    EXPECT_EQ(asked, c.netbiosAsked) << c.name;
  }
}

}  // namespace
