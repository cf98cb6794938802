// The log sink of native builds (tests): lines go to the capture a test installed.
#include <mutex>
#include <thread>

#include "minilib/LogSink.h"

namespace minilib::log_sink {
namespace {

std::mutex& CaptureLock() {
  static std::mutex lock;
  return lock;
}

std::function<void(const LogLine&)>& Capture() {
  static std::function<void(const LogLine&)> capture;
  return capture;
}

}  // namespace

uint32_t CurrentThreadId() {
  return static_cast<uint32_t>(std::hash<std::thread::id>()(std::this_thread::get_id()));
}

unsigned long SaveLastError() { return 0; }

void RestoreLastError(unsigned long) {}

std::wstring NarrowToWide(const char* text, size_t length) {
  // Tests log ASCII and UTF-8; each byte stands for itself.
  std::wstring wide;
  for (size_t i = 0; i < length; ++i) wide.push_back(static_cast<unsigned char>(text[i]));
  return wide;
}

void Commit(LogLine& line) {
  std::lock_guard<std::mutex> lock(CaptureLock());
  if (Capture()) Capture()(line);
}

void SetCapture(std::function<void(const LogLine&)> capture) {
  std::lock_guard<std::mutex> lock(CaptureLock());
  Capture() = std::move(capture);
}

}  // namespace minilib::log_sink
