/*
 * Builds the per-session mutex name and picks a second copy's exit code.
 */
#include "app/SingletonName.h"

std::wstring SingletonMutexName(uint32_t sessionId) {
  return std::wstring(kSingletonMutexBase) + L"_" + std::to_wstring(sessionId);
}

int AnotherCopyExitCode(int silentMode) { return silentMode == 1 ? kExitAnotherCopyRuns : 0; }
