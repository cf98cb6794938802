// The network adapter's address the machine identifier is made from: the adapter list
// (iphlpapi), else NetBIOS (netapi32), else a fixed fallback. Both DLLs are loaded by
// full path from the system folder. Failures are silent: an absent source only moves the
// choice on.
#pragma once

#include <cstdint>

#include "VXMacID/AdapterChoice.h"

namespace VXMacID {

class CMacFetcher {
 public:
  virtual ~CMacFetcher() = default;
  // `mac`: 6 bytes the caller zeroed. Always true: the chosen address or the fallback.
  bool Fetch(uint8_t* mac);
};

// The adapter's rank from its network class key (HKLM, "...\<name>\Connection").
AdapterRank ClassifyAdapter(const char* adapterName);

}  // namespace VXMacID
