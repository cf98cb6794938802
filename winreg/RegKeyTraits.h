// Ownership of an open registry key; the predefined roots are never closed.
#pragma once

#include <windows.h>

#include "minilib/UniqueHandle.h"

namespace winreg {

// HKEY_CLASSES_ROOT .. HKEY_CURRENT_USER_LOCAL_SETTINGS and the performance-text roots.
// Compared as HKEY constants: on x86_64 they are sign-extended (0xFFFFFFFF80000002), so
// no 32-bit number names them on both architectures.
inline bool IsPredefinedRoot(HKEY key) {
  static const HKEY kRoots[] = {HKEY_CLASSES_ROOT,     HKEY_CURRENT_USER,     HKEY_LOCAL_MACHINE,
                                HKEY_USERS,            HKEY_PERFORMANCE_DATA, HKEY_CURRENT_CONFIG,
                                HKEY_DYN_DATA,         HKEY_CURRENT_USER_LOCAL_SETTINGS,
                                HKEY_PERFORMANCE_TEXT, HKEY_PERFORMANCE_NLSTEXT};
  for (HKEY root : kRoots) {
    if (key == root) return true;
  }
  return false;
}

struct RegKeyTraits {
  using Type = HKEY;
  static Type Empty() { return nullptr; }
  static bool IsEmpty(Type key) { return key == nullptr; }
  static void Release(Type key) {
    if (!IsPredefinedRoot(key)) ::RegCloseKey(key);
  }
};

using UniqueRegKey = minilib::UniqueResource<RegKeyTraits>;

}  // namespace winreg
