// The installed state of a component, read from the registry and the file system.
#include "component/InstalledComponents.h"

#include <windows.h>

#include <optional>
#include <string>

#include "component/ComponentTypes.h"
#include "component/InstalledState.h"
#include "config/ProductNames.h"
#include "winreg/RegKeyHandle.h"

namespace {

std::optional<std::wstring> ReadText(RegKeyHandle& key, const wchar_t* name) {
  wchar_t buffer[MAX_PATH] = {};
  ULONG count = MAX_PATH;
  if (key.QueryString(name, buffer, &count) != ERROR_SUCCESS) return std::nullopt;
  return std::wstring(buffer);
}

}  // namespace

void QueryInstalledComponent(int32_t id, InstalledInfo& info) {
  const wchar_t* keyPath = ComponentRegistryKey(id);
  if (keyPath == nullptr) return;
  InstalledReadings readings;
  RegKeyHandle key;
  readings.keyOpened = key.Open(HKEY_LOCAL_MACHINE, keyPath, KEY_READ | KEY_WRITE) == ERROR_SUCCESS;
  if (readings.keyOpened) {
    readings.installPath = ReadText(key, config::kInstallPathValue);
    readings.version = ReadText(key, config::kVersionValue);
  }
  DecideInstalled(id, readings,
                  [](const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; },
                  info);
}
