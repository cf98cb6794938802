// The identity strings of the first disk that answers, for the machine identifier: four
// device-request probes tried in turn, each over devices 0 to 15. Devices that cannot be
// opened and requests that fail are skipped silently.
#pragma once

#include <string>

namespace VXMacID {

class CHddFetcher {
 public:
  virtual ~CHddFetcher() = default;
  // True when a probe succeeded; then the three strings are filled.
  bool Fetch(std::string& serial, std::string& model, std::string& firmware);
};

}  // namespace VXMacID
