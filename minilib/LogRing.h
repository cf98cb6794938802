// The log's hand-over from callers to the writer: a ring of fixed-size records made once
// for the process. Any thread claims the next record with one compare-and-swap, fills it
// and publishes it; the writer thread takes records in claim order, so each thread's lines
// keep their order. No caller takes a lock or touches the heap, unless its message is
// longer than a record holds (then the message alone goes to the heap).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace minilib {

// One log line as the caller hands it over. file and function must outlive the logger (they
// are the compiler's __FILE__ and function name); module and message are copied.
struct LogLine {
  int level = 1;
  std::string_view module;
  const char* file = "";
  const char* function = "";
  int line = 0;
  uint32_t threadId = 0;
  uint64_t utcTime = 0;  // FILETIME units
  std::wstring_view message;
};

// Characters of a message a record holds itself; a record is then 512 bytes or less.
inline constexpr size_t kLogRecordChars = 192;
inline constexpr size_t kLogModuleSize = 64;  // a longer module tag is cut to 63 bytes

struct LogRecordSlot {
  std::atomic<uint32_t> sequence{0};
  int32_t level = 0;
  int32_t line = 0;
  uint32_t threadId = 0;
  uint32_t length = 0;  // of the message kept here
  uint64_t utcTime = 0;
  const char* file = nullptr;
  const char* function = nullptr;
  std::wstring* longMessage = nullptr;  // a message longer than kLogRecordChars, else null
  char module[kLogModuleSize] = {};
  wchar_t message[kLogRecordChars] = {};

  std::wstring_view Message() const {
    return longMessage ? std::wstring_view(*longMessage) : std::wstring_view(message, length);
  }
};

class LogRing {
 public:
  // capacity: a power of two.
  explicit LogRing(uint32_t capacity);
  ~LogRing();  // frees the long messages of records never taken
  LogRing(const LogRing&) = delete;
  LogRing& operator=(const LogRing&) = delete;

  // Any thread. False, with nothing written, when every record is in use.
  bool TryPush(const LogLine& line);

  // The writer thread only: the oldest published record (nullptr when there is none yet),
  // and its release once written.
  const LogRecordSlot* Front() const;
  void Pop();

  // Records ever claimed and ever taken, counted modulo 2^32: the writer has taken every
  // claimed record when the two are equal.
  uint32_t Claimed() const { return tail_.load(std::memory_order_acquire); }
  uint32_t Taken() const { return head_; }

 private:
  const uint32_t mask_;
  std::unique_ptr<LogRecordSlot[]> slots_;
  alignas(64) std::atomic<uint32_t> tail_{0};  // next position to claim
  alignas(64) uint32_t head_ = 0;              // next position to take (writer's own)
};

}  // namespace minilib
