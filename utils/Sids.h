// Security identifiers as the trust rules see them: the text form of a SID, the running
// process's own SIDs, and the owner of memory the security calls hand back.
#pragma once

#include <windows.h>

#include <string>

#include "minilib/UniqueHandle.h"
#include "utils/ObjectOwner.h"

namespace utils {

// Memory from LocalAlloc that the security calls return (descriptors, SID texts); the
// release keeps the last error, since it runs while a failure is still being reported.
struct LocalMemoryTraits {
  using Type = void*;
  static Type Empty() { return nullptr; }
  static bool IsEmpty(Type p) { return p == nullptr; }
  static void Release(Type p) {
    const DWORD lastError = ::GetLastError();
    ::LocalFree(p);
    ::SetLastError(lastError);
  }
};
using UniqueLocalMemory = minilib::UniqueResource<LocalMemoryTraits>;

// "S-1-5-..."; empty for no SID or one that cannot be written out.
std::wstring SidText(PSID sid);

// The SIDs of this process (user, default owner), read once.
const RunningSids& ProcessSids();

// The kind of `sid` for the trust rules (utils/ObjectOwner.h); no SID is Other.
OwnerKind ClassifySid(PSID sid);

}  // namespace utils
