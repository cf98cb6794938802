// The name of the mutex that keeps one copy of the program per user session.
#pragma once

#include <cstdint>
#include <string>

inline constexpr wchar_t kSingletonMutexBase[] = L"{0C196968-D540-49D0-A765-8F113FBECF04}_MirelDownloader";

// The base, "_" and the session id in decimal. No "Global\" or "Local\" prefix: the
// name lives in the session's own namespace, and the suffix keeps it apart anyway.
std::wstring SingletonMutexName(uint32_t sessionId);
