// The process's unhandled-exception filter: a usage report and a minidump, then the
// system's own handling ends the process.
#pragma once

#include <windows.h>

// Installed with SetUnhandledExceptionFilter; runs on the crashing thread.
LONG WINAPI CrashDumpFilter(EXCEPTION_POINTERS* exception);
