// Where a finished log record goes, and what it takes from the platform: the one seam
// between the log call (LogRecord.cpp, portable) and the process's log file (on Windows)
// or a test's capture (native builds).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "minilib/LogRing.h"

namespace minilib::log_sink {

uint32_t CurrentThreadId();
unsigned long SaveLastError();
void RestoreLastError(unsigned long error);
// Text in the system's code page as UTF-16 (only text beyond ASCII gets here).
std::wstring NarrowToWide(const char* text, size_t length);
// Hands a finished line over; the line's time is set here.
void Commit(LogLine& line);

#if !defined(_WIN32)
// Native builds: every committed line goes to `capture` (none: lines are dropped).
void SetCapture(std::function<void(const LogLine&)> capture);
#endif

}  // namespace minilib::log_sink
