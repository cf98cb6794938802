/*
 * Keeps the six component rows in one static table built on first use, and answers lookups over
 * it: the ids a channel enables, a type's registry key by linear scan, and its key files from a
 * separate map, with nullptr or an empty list for an unknown id.
 */
#include "component/ComponentTypes.h"

#include <map>

#include "config/ProductNames.h"

const std::vector<ComponentType>& ComponentTypeTable() {
  static const std::vector<ComponentType> table = {
      {kComponentShoplet, &config::ChannelParams::installMarket, config::kShopletKey},
      {kComponentUI, &config::ChannelParams::installUI, config::kUIKey},
      {kComponentVDI, &config::ChannelParams::installVDI, config::kVDIKey},
      {kComponentVDI71, &config::ChannelParams::installVDI71, config::kVDI71Key},
      {kComponentRootfs, &config::ChannelParams::installRootfs, config::kRootfsKey},
      {kComponentMarrow, &config::ChannelParams::installMarrow, config::kMarrowKey},
  };
  return table;
}

std::vector<int32_t> EnabledComponentIds(const config::ChannelParams& channel) {
  std::vector<int32_t> ids;
  for (const ComponentType& type : ComponentTypeTable()) {
    // enabledBy points to a bool member, so each row reads its own switch from the given
    // ChannelParams.
    if (channel.*(type.enabledBy)) ids.push_back(type.id);
  }
  return ids;
}

const wchar_t* ComponentRegistryKey(int32_t id) {
  for (const ComponentType& type : ComponentTypeTable()) {
    if (type.id == id) return type.registryKey;
  }
  return nullptr;
}

const std::vector<std::wstring>& ComponentKeyFiles(int32_t id) {
  static const std::vector<std::wstring> kDisks = {L"android_data_disk.vdi", L"android_sdcard_disk.vdi",
                                                   L"android_system_disk.vdi"};
  static const std::map<int32_t, std::vector<std::wstring>> table = {
      {kComponentShoplet, {L"Shoplet.exe", L"Ovx.dll"}},
      {kComponentUI, {L"adb.exe", L"Tessaly.exe"}},
      {kComponentVDI, kDisks},
      {kComponentVDI71, kDisks},
      {kComponentRootfs, {L"inode"}},
      {kComponentMarrow, {L"HypervMarrow.exe", L"MarrowSVC.exe"}},
  };
  // Static, so the reference returned for an unknown id stays valid after the call; VDI and VDI71
  // share the same three disk names.
  static const std::vector<std::wstring> kNone;
  auto it = table.find(id);
  return it == table.end() ? kNone : it->second;
}
