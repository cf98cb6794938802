// The process-wide log call: MLOG_INFO("Main") << "text" << 42u; commits at the end of
// the statement. A commit never blocks on the file and never changes GetLastError.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "minilib/LogRing.h"

namespace minilib {

enum LogLevel : int { kLogDebug = 0, kLogInfo = 1, kLogWarn = 2, kLogError = 3 };

// Wide text given as pointer and length.
struct WideSpan {
  const wchar_t* text;
  size_t length;
};

// A system error code as every log line names it: " error code: " and the code as an
// unsigned number ("<< ErrorCode(GetLastError())").
struct ErrorCode {
  template <typename Code>
  explicit ErrorCode(Code code) : value(static_cast<uint32_t>(code)) {}
  uint32_t value;
};

class LogRecord {
 public:
  LogRecord(int level, const char* module, const char* file, const char* function, int line);
  ~LogRecord();  // commit

  LogRecord(const LogRecord&) = delete;
  LogRecord& operator=(const LogRecord&) = delete;

  LogRecord& operator<<(const char* text);  // system code page
  LogRecord& operator<<(const std::string& text);
  LogRecord& operator<<(std::string_view text);
  LogRecord& operator<<(const wchar_t* text);
  LogRecord& operator<<(const std::wstring& text);
  LogRecord& operator<<(std::wstring_view text);
  LogRecord& operator<<(WideSpan text);
  LogRecord& operator<<(unsigned int value);  // "%u"
  LogRecord& operator<<(unsigned long value);
  LogRecord& operator<<(int value);  // "%d"
  LogRecord& operator<<(long value);
  LogRecord& operator<<(long long value);
  LogRecord& operator<<(unsigned long long value);
  LogRecord& operator<<(ErrorCode code);
  LogRecord& operator<<(const void* pointer);  // "0x%08X", all digits of a 64-bit address
  LogRecord& operator<<(const unsigned char* buffer) { return *this << static_cast<const void*>(buffer); }

  std::wstring_view Message() const {
    return isLong_ ? std::wstring_view(long_) : std::wstring_view(inline_, length_);
  }

 private:
  void Append(const wchar_t* text, size_t length);
  void AppendNarrow(const char* text, size_t length);
  void AppendAscii(const char* text);

  int level_;
  const char* module_;
  const char* file_;
  const char* function_;
  int line_;
  uint32_t threadId_;
  unsigned long savedError_;
  // The message is built here, on the caller's stack, and only a longer one goes to the heap.
  wchar_t inline_[kLogRecordChars];
  size_t length_ = 0;
  bool isLong_ = false;
  std::wstring long_;  // all of the message once it outgrew inline_
};

}  // namespace minilib

#if defined(__GNUC__)
#define MIREL_FUNCTION_SIGNATURE __PRETTY_FUNCTION__
#else
#define MIREL_FUNCTION_SIGNATURE __FUNCTION__
#endif

#define MLOG(level, module) \
  ::minilib::LogRecord((level), (module), __FILE__, MIREL_FUNCTION_SIGNATURE, __LINE__)
#define MLOG_INFO(module) MLOG(::minilib::kLogInfo, module)
#define MLOG_WARN(module) MLOG(::minilib::kLogWarn, module)
#define MLOG_ERROR(module) MLOG(::minilib::kLogError, module)
