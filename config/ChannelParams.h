// The channel parameters: one field per key of the channel blocks, named after its key,
// holding its default until a block sets it. The configuration record keeps one of these;
// the blocks are applied to it through the key table in ChannelJson.cpp.
#pragma once

#include <cstdint>
#include <string>

namespace config {

// Texts are the UTF-8 bytes of the JSON strings (title and gameName included: the
// configuration hands those out as UTF-16).
struct ChannelParams {
  uint64_t buildid = 0;
  uint32_t supplyid = 0;
  int32_t international = 0;  // non-zero: the international edition
  std::string pkgName;
  std::string area;
  int32_t silentMode = 0;  // 0 interactive, 1 silent
  std::string marketExternParams;
  std::string sourceid;
  int32_t bkgPngNumber = 0;
  bool createMarketIcon = false;
  // The component switches: the launcher is the one component enabled by default.
  bool installMarket = true;
  bool installUI = false;
  bool installRootfs = false;
  bool installVDI = false;
  bool installVDI71 = false;
  bool installMarrow = false;
  std::string gameName;
  std::string title;
};

}  // namespace config
