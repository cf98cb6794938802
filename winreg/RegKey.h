// The throwing face of the registry layer, for the one caller whose log lines carry its
// failure texts (the download folder's "TempPath"). Built on RegKeyHandle; one per use;
// closes its key when destroyed (predefined roots are never closed).
#pragma once

#include <windows.h>

#include <string>

#include "winreg/RegException.h"
#include "winreg/RegKeyHandle.h"

namespace winreg {

class RegKey {
 public:
  RegKey() = default;
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;

  // RegCreateKeyExW, non-volatile, KEY_READ | KEY_WRITE; replaces the key held.
  void Create(HKEY root, const std::wstring& subKey);
  // A REG_SZ value without its terminator.
  std::wstring GetStringValue(const std::wstring& name) const;
  void SetStringValue(const std::wstring& name, const std::wstring& text) const;
  void Close() { key_.Close(); }

  HKEY Get() const { return key_.Get(); }

 private:
  RegKeyHandle key_;
};

}  // namespace winreg
