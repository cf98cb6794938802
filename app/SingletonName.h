// The name of the mutex that keeps one copy of the program per user session, and what a
// copy that finds another running ends with.
#pragma once

#include <cstdint>
#include <string>

inline constexpr wchar_t kSingletonMutexBase[] = L"{0C196968-D540-49D0-A765-8F113FBECF04}_MirelDownloader";

// The base, "_" and the session id in decimal. No namespace prefix: the caller puts it in
// the namespace of administrators' objects (utils/AdminObjects.h), and the suffix keeps
// sessions apart even where that namespace spans them.
std::wstring SingletonMutexName(uint32_t sessionId);

// The exit code of a silent run (silentMode 1) that ends because another copy runs:
// ERROR_ALREADY_EXISTS, so that a deployment tool does not take it for an install.
inline constexpr int kExitAnotherCopyRuns = 183;

// What a copy that finds another running ends with: kExitAnotherCopyRuns for a silent
// run, 0 for the interactive one (the user sees the first copy's window).
int AnotherCopyExitCode(int silentMode);
