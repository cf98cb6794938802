// The log sink of the program: the process's Logger and the thread's last error.
#include <windows.h>

#include "minilib/LogSink.h"
#include "minilib/Logger.h"
#include "minilib/StringConvert.h"

namespace minilib::log_sink {

uint32_t CurrentThreadId() { return ::GetCurrentThreadId(); }

unsigned long SaveLastError() { return ::GetLastError(); }

void RestoreLastError(unsigned long error) { ::SetLastError(error); }

std::wstring NarrowToWide(const char* text, size_t length) { return AnsiToWide(text, static_cast<int>(length)); }

void Commit(LogLine& line) {
  Logger& logger = Logger::Instance();
  if (logger.IsStopped()) return;
  line.utcTime = UtcLogTime();
  logger.Commit(line);
}

}  // namespace minilib::log_sink
