#include "utils/SecureRandom.h"

#include <windows.h>

#include <ntsecapi.h>

namespace utils {

bool FillRandom(void* buffer, size_t size) {
  // RtlGenRandom lives in advapi32, a KnownDLL: the random source adds no DLL that could
  // be looked for beside the exe.
  return size <= 0xFFFFFFFFu && RtlGenRandom(buffer, static_cast<ULONG>(size)) != FALSE;
}

}  // namespace utils
