// Which network adapter's address stands for the machine, and what the identifier makes
// of it. Pure: the registry values and the adapter list come in as plain values.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VXMacID {

using MacAddress = std::array<uint8_t, 6>;

// Used when neither the adapter list nor NetBIOS gives an address.
inline constexpr MacAddress kFallbackMac = {0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F};

// Adapter ranks, lower is better.
enum AdapterRank : int {
  kRankPciWired = 0,
  kRankWireless = 1,
  kRankOtherWired = 2,  // USB, virtual
  kRankUnknown = 3,
};

// Adapter types of the adapter list that may replace the first adapter.
inline constexpr uint32_t kAdapterTypeEthernet = 6;
inline constexpr uint32_t kAdapterTypePpp = 23;

// The rank from the adapter's network class key: "MediaSubType" and "PnpInstanceID",
// each nullopt when it could not be read.
AdapterRank RankFromClassValues(std::optional<uint32_t> mediaSubType, std::optional<std::string_view> pnpInstanceId);

struct AdapterEntry {
  AdapterRank rank = kRankUnknown;
  uint32_t type = 0;
  MacAddress address{};
};

// The first adapter is the default; only a later Ethernet or PPP adapter of strictly
// better rank replaces it. All zeros for an empty list.
MacAddress ChooseAdapterAddress(const std::vector<AdapterEntry>& adapters);

bool IsZeroMac(const MacAddress& mac);

// The address of the machine: the adapter list's when not all zeros, else NetBIOS's (asked
// only then) when not all zeros, else the fallback. nullopt: the method yielded nothing.
MacAddress SettleMacAddress(const std::optional<MacAddress>& fromAdapterList,
                            const std::function<std::optional<MacAddress>()>& fromNetbios);

// 12 lower-case hexadecimal digits, no separators.
std::string MacText(const MacAddress& mac);

}  // namespace VXMacID
