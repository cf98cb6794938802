// The owner of a folder enumeration handle (FindFirstFileW), released with FindClose.
#pragma once

#include <windows.h>

#include "minilib/UniqueHandle.h"

namespace utils {

struct FindHandleTraits {
  using Type = HANDLE;
  static Type Empty() { return INVALID_HANDLE_VALUE; }
  static bool IsEmpty(Type h) { return h == INVALID_HANDLE_VALUE || h == nullptr; }
  static void Release(Type h) { FindClose(h); }
};
using UniqueFindHandle = minilib::UniqueResource<FindHandleTraits>;

}  // namespace utils
