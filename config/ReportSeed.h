// The values the usage-report record takes from the configuration record when both are
// built at start: the channel's source id and build id, the supply id and the language.
#pragma once

#include <cstdint>
#include <string>

struct ReportSeed {
  std::string strcommon0;       // the channel's source id
  uint64_t client_version = 0;  // the channel's build id
  uint64_t supplyid = 0;
  std::wstring language;
};
