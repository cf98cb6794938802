#include "ui/ShopletArguments.h"

#include "config/ProductNames.h"

namespace ui {

std::string BuildShopletArgumentsText(const ShopletLaunchRecord& record) {
  std::string text;
  if (!record.package.empty() && !record.displayName.empty()) {
    text += " -pkg " + record.package + " -apksupplyid " + std::to_string(record.supplyId) +
            " -displayname " + record.displayName;
  }
  text += " " + record.extraParams;
  return text;
}

std::wstring GameShortcutArguments(const std::wstring& package, const std::wstring& extraParams) {
  return L" -startpkg " + package + L" " + extraParams + L" -from DesktopLink";
}

std::wstring ProductShortcutName(int32_t international) {
  return international == 1 ? config::kProductNameInternational : config::kProductNameDomestic;
}

bool IsSafeIconFolderName(const std::wstring& package) {
  if (package.empty() || package == L"." || package == L"..") return false;
  for (wchar_t c : package) {
    if (c == L'\\' || c == L'/' || c == L':' || c < 0x20) return false;
  }
  return true;
}

}  // namespace ui
