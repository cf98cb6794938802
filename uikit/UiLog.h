// Where the toolkit's Win32 failures go. The program points this at its own log; by
// default they go to the debugger output. Messages are UTF-8.
#pragma once

#include <string>

namespace uikit {

enum class LogLevel { Info = 1, Warn = 2, Error = 3 };
using LogSink = void (*)(LogLevel level, const std::string& message);

void SetLogSink(LogSink sink);
void Log(LogLevel level, const std::string& message);
// message + " error code: " + the code in unsigned decimal.
void LogWin32Error(const std::string& message, unsigned long code);

}  // namespace uikit
