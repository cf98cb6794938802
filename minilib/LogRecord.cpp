// The log call, portable: the message is built here and handed to the sink at the end of
// the statement.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "minilib/Log.h"
#include "minilib/LogFormat.h"
#include "minilib/LogSink.h"

namespace minilib {

// The thread id and the caller's last error are taken here, before any operator<< runs, so the
// destructor can put the error back after formatting and committing.
LogRecord::LogRecord(int level, const char* module, const char* file, const char* function, int line)
    : level_(level),
      module_(module),
      file_(file),
      function_(function),
      line_(line),
      threadId_(log_sink::CurrentThreadId()),
      savedError_(log_sink::SaveLastError()) {}

// Commits at the end of the MLOG statement: null texts become empty, the level is clamped, and the
// saved error is restored last, after the sink had its turn.
LogRecord::~LogRecord() {
  LogLine line;
  line.level = ClampLogLevel(level_);
  line.module = module_ ? module_ : "";
  line.file = file_ ? file_ : "";
  line.function = function_ ? function_ : "";
  line.line = line_;
  line.threadId = threadId_;
  line.message = Message();
  log_sink::Commit(line);
  log_sink::RestoreLastError(savedError_);
}

void LogRecord::Append(const wchar_t* text, size_t length) {
  // inline_ may fill to exactly kLogRecordChars, because Message uses length_ and no terminator is
  // kept.
  if (!isLong_ && length_ + length <= kLogRecordChars) {
    std::memcpy(inline_ + length_, text, length * sizeof(wchar_t));
    length_ += length;
    return;
  }
  // The first overflow moves the inline text to long_ once; from then on every append goes to
  // long_, and isLong_ never resets.
  if (!isLong_) {
    long_.assign(inline_, length_);
    isLong_ = true;
  }
  long_.append(text, length);
}

void LogRecord::AppendNarrow(const char* text, size_t length) {
  // Every ANSI code page maps 0x00-0x7F as ASCII: plain text needs no conversion call.
  size_t i = 0;
  while (i < length && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  // Pure ASCII is widened byte by byte in chunks of 64, so 100 bytes go as 64 then 36, with no
  // conversion call.
  if (i == length) {
    wchar_t wide[64];
    for (size_t done = 0; done < length;) {
      const size_t n = std::min(length - done, sizeof(wide) / sizeof(wide[0]));
      for (size_t k = 0; k < n; ++k) wide[k] = static_cast<unsigned char>(text[done + k]);
      Append(wide, n);
      done += n;
    }
    return;
  }
  const std::wstring converted = log_sink::NarrowToWide(text, length);
  Append(converted.data(), converted.size());
  // The conversion path restores the error saved at construction, so GetLastError stays as the
  // caller left it.
  log_sink::RestoreLastError(savedError_);
}

void LogRecord::AppendAscii(const char* text) { AppendNarrow(text, std::strlen(text)); }

LogRecord& LogRecord::operator<<(const char* text) {
  // A null pointer appends nothing; an empty string adds no characters.
  if (text) AppendNarrow(text, std::strlen(text));
  return *this;
}
LogRecord& LogRecord::operator<<(const std::string& text) {
  AppendNarrow(text.data(), text.size());
  return *this;
}
LogRecord& LogRecord::operator<<(std::string_view text) {
  AppendNarrow(text.data(), text.size());
  return *this;
}
LogRecord& LogRecord::operator<<(const wchar_t* text) {
  if (text) Append(text, std::wcslen(text));
  return *this;
}
LogRecord& LogRecord::operator<<(const std::wstring& text) {
  Append(text.data(), text.size());
  return *this;
}
LogRecord& LogRecord::operator<<(std::wstring_view text) {
  Append(text.data(), text.size());
  return *this;
}
LogRecord& LogRecord::operator<<(WideSpan text) {
  if (text.text) Append(text.text, text.length);
  return *this;
}

LogRecord& LogRecord::operator<<(unsigned int value) {
  char buf[16];
  std::snprintf(buf, sizeof(buf), "%u", value);
  AppendAscii(buf);
  return *this;
}
LogRecord& LogRecord::operator<<(unsigned long value) { return *this << static_cast<unsigned int>(value); }
LogRecord& LogRecord::operator<<(int value) {
  char buf[16];
  std::snprintf(buf, sizeof(buf), "%d", value);
  AppendAscii(buf);
  return *this;
}
LogRecord& LogRecord::operator<<(long value) { return *this << static_cast<int>(value); }
LogRecord& LogRecord::operator<<(long long value) {
  char buf[24];
  std::snprintf(buf, sizeof(buf), "%lld", value);
  AppendAscii(buf);
  return *this;
}
LogRecord& LogRecord::operator<<(unsigned long long value) {
  char buf[24];
  std::snprintf(buf, sizeof(buf), "%llu", value);
  AppendAscii(buf);
  return *this;
}
// ErrorCode(5) appends " error code: 5", whose leading space separates it from the text before.
LogRecord& LogRecord::operator<<(ErrorCode code) {
  AppendAscii(" error code: ");
  return *this << static_cast<unsigned int>(code.value);
}

LogRecord& LogRecord::operator<<(const void* pointer) {
  // At least eight digits: a 32-bit address reads as before, a 64-bit one is not cut.
  char buf[24];
  // %08llX pads to at least eight upper-case hex digits: 0x1A2B prints as 0x00001A2B, and a longer
  // address keeps all its digits.
  std::snprintf(buf, sizeof(buf), "0x%08llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer)));
  AppendAscii(buf);
  return *this;
}

}  // namespace minilib
