/*
 * Turns registry class values into an adapter rank, picks one adapter's address from a ranked
 * list, settles between that address, NetBIOS and a fixed fallback, and formats the result as
 * lower-case hexadecimal text.
 */
#include "VXMacID/AdapterChoice.h"

#include "utils/Md5.h"

namespace VXMacID {

AdapterRank RankFromClassValues(std::optional<uint32_t> mediaSubType, std::optional<std::string_view> pnpInstanceId) {
  if (!mediaSubType || !pnpInstanceId) return kRankUnknown;
  switch (*mediaSubType) {
    case 1:  // wired; on the PCI bus when its device instance says so (exact case)
      // Only an upper-case "PCI" prefix counts, so "pci\..." ranks as other wired.
      return pnpInstanceId->substr(0, 3) == "PCI" ? kRankPciWired : kRankOtherWired;
    case 2:
      return kRankWireless;
    default:
      return kRankUnknown;
  }
}

bool IsZeroMac(const MacAddress& mac) {
  for (uint8_t b : mac) {
    if (b != 0) return false;
  }
  return true;
}

MacAddress ChooseAdapterAddress(const std::vector<AdapterEntry>& adapters) {
  MacAddress chosen{};
  AdapterRank best = kRankUnknown;
  for (const AdapterEntry& adapter : adapters) {
    // While the chosen address is still all zeros, any entry is taken whatever its type or rank,
    // so a zero-address first adapter lets the next one in unconditionally.
    if (IsZeroMac(chosen)) {
      chosen = adapter.address;
      best = adapter.rank;
    } else if ((adapter.type == kAdapterTypeEthernet || adapter.type == kAdapterTypePpp) && adapter.rank < best) {
      chosen = adapter.address;
      best = adapter.rank;
    }
  }
  return chosen;
}

MacAddress SettleMacAddress(const std::optional<MacAddress>& fromAdapterList,
                            const std::function<std::optional<MacAddress>()>& fromNetbios) {
  if (fromAdapterList && !IsZeroMac(*fromAdapterList)) return *fromAdapterList;
  // The NetBIOS callback runs only when the list gave nothing usable.
  if (std::optional<MacAddress> netbios = fromNetbios(); netbios && !IsZeroMac(*netbios)) return *netbios;
  return kFallbackMac;
}

std::string MacText(const MacAddress& mac) { return utils::ToLowerHex(mac.data(), mac.size()); }

}  // namespace VXMacID
