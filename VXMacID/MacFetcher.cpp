/*
 * Reads the machine's network address on Windows. The IP helper adapter list, each adapter ranked
 * through its network class registry key, is tried first and the NetBIOS adapter status second;
 * both libraries are loaded at call time. The AdapterChoice rules pick and settle the result, and
 * CMacFetcher::Fetch always fills six bytes and returns true, falling back to a fixed address.
 */
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <nb30.h>

#include "VXMacID/MacFetcher.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "utils/SystemLibrary.h"
#include "winreg/RegKeyTraits.h"

namespace VXMacID {
namespace {

// The adapter list is asked for once with this much room (16 entries of the original
// 32-bit layout); a longer list counts as no answer.
constexpr ULONG kAdapterListBytes = 10368;
constexpr char kNetworkClassKey[] = "System\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
constexpr DWORD kAdapterStatusBytes = 600;

using GetAdaptersInfoFn = DWORD(WINAPI*)(PIP_ADAPTER_INFO, PULONG);
using NetbiosFn = UCHAR(APIENTRY*)(PNCB);

std::optional<MacAddress> AdapterListAddress() {
  const utils::UniqueModule iphlpapi = utils::LoadSystemLibrary(L"iphlpapi.dll");
  const auto getAdaptersInfo = utils::SystemProc<GetAdaptersInfoFn>(iphlpapi, "GetAdaptersInfo");
  // A missing library or export means no list, which lets SettleMacAddress ask NetBIOS.
  if (getAdaptersInfo == nullptr) return std::nullopt;
  // Entries hold pointers: the buffer is aligned for them.
  std::vector<uint64_t> buffer((kAdapterListBytes + sizeof(uint64_t) - 1) / sizeof(uint64_t));
  auto* list = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
  ULONG size = kAdapterListBytes;
  if (getAdaptersInfo(list, &size) != ERROR_SUCCESS) return std::nullopt;
  std::vector<AdapterEntry> adapters;
  // Entries are chained through Next inside buffer, so buffer must outlive this loop; list order
  // is kept because ChooseAdapterAddress takes the first entry as its default.
  for (const IP_ADAPTER_INFO* adapter = list; adapter != nullptr; adapter = adapter->Next) {
    AdapterEntry entry;
    entry.rank = ClassifyAdapter(adapter->AdapterName);
    entry.type = adapter->Type;
    std::memcpy(entry.address.data(), adapter->Address, entry.address.size());
    adapters.push_back(entry);
  }
  // An empty list yields all zeros, which SettleMacAddress treats like no answer.
  return ChooseAdapterAddress(adapters);
}


std::optional<MacAddress> NetbiosAddress() {
  const utils::UniqueModule netapi = utils::LoadSystemLibrary(L"netapi32.dll");
  const auto netbios = utils::SystemProc<NetbiosFn>(netapi, "Netbios");
  if (netbios == nullptr) return std::nullopt;
  LANA_ENUM lanas{};
  NCB ncb{};
  ncb.ncb_command = NCBENUM;
  ncb.ncb_buffer = reinterpret_cast<PUCHAR>(&lanas);
  ncb.ncb_length = sizeof(lanas);
  if (netbios(&ncb) != NRC_GOODRET) return std::nullopt;
  // The reported count is capped at the lana array's MAX_LANA + 1 entries, so it cannot index past
  // it.
  const int count = lanas.length < MAX_LANA + 1 ? lanas.length : MAX_LANA + 1;
  // LANAs are walked from last to first; the first whose reset and status query both succeed with
  // a nonzero address wins.
  for (int i = count - 1; i >= 0; --i) {
    // The NCB is zeroed before each command so no field of the previous request carries into the
    // next.
    ncb = NCB{};
    ncb.ncb_command = NCBRESET;
    ncb.ncb_lana_num = lanas.lana[i];
    if (netbios(&ncb) != NRC_GOODRET) continue;
    uint8_t status[kAdapterStatusBytes] = {};
    ncb = NCB{};
    ncb.ncb_command = NCBASTAT;
    ncb.ncb_lana_num = lanas.lana[i];
    std::memset(ncb.ncb_callname, ' ', NCBNAMSZ);
    ncb.ncb_callname[0] = '*';
    ncb.ncb_buffer = status;
    ncb.ncb_length = sizeof(status);
    if (netbios(&ncb) != NRC_GOODRET) continue;
    MacAddress mac;
    std::memcpy(mac.data(), status, mac.size());  // ADAPTER_STATUS starts with the address
    if (!IsZeroMac(mac)) return mac;
  }
  return std::nullopt;
}

}  // namespace

AdapterRank ClassifyAdapter(const char* adapterName) {
  winreg::UniqueRegKey network;
  // Each failure here ranks the adapter unknown, which can never replace the first adapter, since
  // ChooseAdapterAddress needs a strictly lower rank.
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kNetworkClassKey, 0, KEY_READ, network.Receive()) != ERROR_SUCCESS) {
    return kRankUnknown;
  }
  char subkey[260] = {};
  const int length = std::snprintf(subkey, sizeof(subkey), "%s\\Connection", adapterName);
  // A name whose path would not fit in 260 bytes is refused rather than truncated into some other
  // key's path.
  if (length < 0 || length >= static_cast<int>(sizeof(subkey))) return kRankUnknown;
  winreg::UniqueRegKey connection;
  if (::RegOpenKeyExA(network.Get(), subkey, 0, KEY_READ, connection.Receive()) != ERROR_SUCCESS) return kRankUnknown;

  std::optional<uint32_t> mediaSubType;
  DWORD media = 0;
  DWORD size = sizeof(media);
  // MediaSubType counts only when exactly four bytes were read; otherwise it stays nullopt and the
  // rank is unknown.
  if (::RegQueryValueExA(connection.Get(), "MediaSubType", nullptr, nullptr, reinterpret_cast<BYTE*>(&media), &size) ==
          ERROR_SUCCESS &&
      size == sizeof(media)) {
    mediaSubType = media;
  }
  std::optional<std::string_view> pnp;
  char instance[260] = {};
  // The last byte of the zero-filled buffer is never written, so the string_view built below
  // always finds a zero byte inside the buffer.
  size = sizeof(instance) - 1;  // room for a terminator the stored text may lack
  if (::RegQueryValueExA(connection.Get(), "PnpInstanceID", nullptr, nullptr, reinterpret_cast<BYTE*>(instance),
                         &size) == ERROR_SUCCESS) {
    // The view points into instance, which lives until RankFromClassValues has returned.
    pnp = std::string_view(instance);
  }
  return RankFromClassValues(mediaSubType, pnp);
}

bool CMacFetcher::Fetch(uint8_t* mac) {
  // NetbiosAddress is passed uncalled, so NetBIOS is queried only when the adapter list gives no
  // nonzero address.
  const MacAddress chosen = SettleMacAddress(AdapterListAddress(), NetbiosAddress);
  std::memcpy(mac, chosen.data(), chosen.size());
  return true;
}

}  // namespace VXMacID
