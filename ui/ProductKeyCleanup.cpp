/*
 * Deletes the machine-wide product registry key through its parent, but only when the key has no
 * subkeys, and logs each failed step. It opens the key in the 32-bit view, counts its subkeys and
 * closes it. It then opens the parent, found as the path up to the last backslash, and deletes the
 * leaf name there.
 */
#include "ui/ProductKeyCleanup.h"

#include <windows.h>

#include <string>

#include "config/ProductNames.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "winreg/RegKeyHandle.h"

bool RemoveEmptyProductKey() {
  constexpr REGSAM kAccess = KEY_READ | KEY_WRITE | KEY_WOW64_32KEY;
  const std::wstring path = config::kProductKey;
  const size_t split = path.rfind(L'\\');
  const std::wstring parentPath = path.substr(0, split);
  const std::wstring leaf = path.substr(split + 1);

  RegKeyHandle product;
  // Any failure to open, including a key that does not exist, returns false without a log line.
  if (product.Open(HKEY_LOCAL_MACHINE, path.c_str(), kAccess) != ERROR_SUCCESS) return false;
  DWORD subKeys = 0;
  const LONG info =
      ::RegQueryInfoKeyW(product.Get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr);
  if (info != ERROR_SUCCESS) {
    MLOG_WARN(kTagMainWnd) << "query the product key failed." << minilib::ErrorCode(info);
    return false;
  }
  if (subKeys != 0) return false;  // a component is (or was being) installed
  (void)product.Close();

  RegKeyHandle parent;
  if (const LONG open = parent.Open(HKEY_LOCAL_MACHINE, parentPath.c_str(), kAccess); open != ERROR_SUCCESS) {
    MLOG_WARN(kTagMainWnd) << "open the product key's parent failed." << minilib::ErrorCode(open);
    return false;
  }
  if (const LONG removed = parent.DeleteSubKey(leaf.c_str()); removed != ERROR_SUCCESS) {
    MLOG_WARN(kTagMainWnd) << "delete the empty product key failed." << minilib::ErrorCode(removed);
    return false;
  }
  MLOG_INFO(kTagMainWnd) << "empty product key removed.";
  return true;
}
