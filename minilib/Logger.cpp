#include "minilib/Logger.h"

#include <windows.h>
#include <shlobj.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "minilib/StringConvert.h"
#include "minilib/UniqueHandle.h"

namespace minilib {

// Slim reader/writer lock and condition variable: under contention they wait in user
// space where the runtime's generic mutex would go through a kernel event per wait.
struct Logger::Shared {
  std::wstring path;
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE wake = CONDITION_VARIABLE_INIT;
  std::deque<std::unique_ptr<LogEntry>> queue;
  std::atomic<bool> stopped{false};
  // Entries ever queued and ever written, guarded by lock: Flush waits for the second to
  // reach the first.
  uint64_t queued = 0;
  uint64_t written = 0;
  CONDITION_VARIABLE writtenSignal = CONDITION_VARIABLE_INIT;
  bool finished = false;  // guarded by lock
  CONDITION_VARIABLE finishedSignal = CONDITION_VARIABLE_INIT;
};

namespace {

class ExclusiveLock {
 public:
  explicit ExclusiveLock(SRWLOCK& lock) : lock_(lock) { ::AcquireSRWLockExclusive(&lock_); }
  ~ExclusiveLock() { ::ReleaseSRWLockExclusive(&lock_); }
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;
  SRWLOCK& Get() { return lock_; }

 private:
  SRWLOCK& lock_;
};

}  // namespace

namespace {

// The log is written with administrator rights into the user's own temp folder, where the
// user may plant a link or a second name of another file under the log's name: either is
// refused (no log rather than writing through it). Wine follows a symbolic link even when
// told not to, and only the name's attributes show a link to a folder there, so the name
// is asked too.
bool NameIsLink(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::wstring FinalPath(const UniqueHandle& handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (int attempt = 0; handle && attempt < 2; ++attempt) {
    const DWORD n = ::GetFinalPathNameByHandleW(handle.Get(), path.data(), static_cast<DWORD>(path.size()),
                                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) break;
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(n + 1);  // too small: n is the size needed
  }
  return std::wstring();
}

// Wine opens the target of a Unix symbolic link to a file whatever the flags, and shows no
// reparse point for it on the name either: only where the open arrived tells. False when
// the file is not the one of that name in the log's folder; true when the system cannot say.
bool OpenedUnderItsName(const UniqueHandle& file, const std::wstring& path) {
  const size_t slash = path.find_last_of(L'\\');
  if (slash == std::wstring::npos) return true;
  UniqueHandle folder(::CreateFileW(path.substr(0, slash).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  const std::wstring folderPath = FinalPath(folder);
  const std::wstring filePath = FinalPath(file);
  if (folderPath.empty() || filePath.empty()) return true;
  const std::wstring name = path.substr(slash + 1);
  if (filePath.size() != folderPath.size() + 1 + name.size()) return false;
  if (filePath.compare(0, folderPath.size(), folderPath) != 0 || filePath[folderPath.size()] != L'\\') return false;
  return ::CompareStringOrdinal(filePath.c_str() + folderPath.size() + 1, static_cast<int>(name.size()), name.c_str(),
                                static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
}

// `disposition`: OPEN_ALWAYS at the start (a log of the same name is appended to),
// CREATE_NEW after a rotation (the name was just freed; whatever took it since is not ours).
// The log's folder is the user's too: a junction or link planted there instead of the
// folder would carry the log (and its rotation) into a folder of the link's choosing, so
// it is refused like a link at the file's name.
bool FolderIsLink(const std::wstring& path) {
  const size_t slash = path.find_last_of(L'\\');
  return slash != std::wstring::npos && NameIsLink(path.substr(0, slash));
}

UniqueHandle OpenLogFile(const std::wstring& path, DWORD disposition) {
  if (path.empty() || NameIsLink(path) || FolderIsLink(path)) return UniqueHandle();
  // No DELETE access here: readers that do not share deletion could not open the log.
  UniqueHandle file(::CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file || !::GetFileInformationByHandle(file.Get(), &info)) return UniqueHandle();
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || info.nNumberOfLinks != 1 || NameIsLink(path) ||
      FolderIsLink(path) || !OpenedUnderItsName(file, path)) {
    return UniqueHandle();
  }
  return file;
}

void WriteAll(const UniqueHandle& file, const std::string& bytes) {
  // Without a file the writes go nowhere: the log has no fallback location.
  if (!file || bytes.empty()) return;
  DWORD written = 0;
  ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

uint64_t FileSize(const UniqueHandle& file, bool* ok) {
  LARGE_INTEGER size{};
  *ok = file && ::GetFileSizeEx(file.Get(), &size);
  return *ok ? static_cast<uint64_t>(size.QuadPart) : 0;
}

// Moves the open log to "<path>.bak", replacing an older one: renamed through its handle, so
// whatever stands under the log's name by now is never what gets moved. False when it stayed.
bool Rotate(const UniqueHandle& file, const std::wstring& path) {
  if (!file) return false;
  // The same file opened again from its handle, not by name, for the right to rename it.
  UniqueHandle renamer(::ReOpenFile(file.Get(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    FILE_FLAG_OPEN_REPARSE_POINT));
  if (!renamer) return false;
  const std::wstring bak = path + L".bak";
  const size_t nameBytes = bak.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes, 0);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(info->FileName, bak.data(), nameBytes);
  return ::SetFileInformationByHandle(renamer.Get(), FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != FALSE;
}

// Turns commit times (UTC) into local time on the writer thread; the zone bias is asked
// of the system once per second, the rest is arithmetic.
class LocalClock {
 public:
  LogTime ToLocal(uint64_t utc) {
    const uint64_t second = utc / 10000000ULL;
    if (second != biasSecond_) {
      FILETIME in = ToFileTime(utc), out;
      if (::FileTimeToLocalFileTime(&in, &out)) {
        bias_ = static_cast<int64_t>(FromFileTime(out) - utc);
      }
      biasSecond_ = second;
    }
    FILETIME local = ToFileTime(utc + static_cast<uint64_t>(bias_));
    SYSTEMTIME st{};
    ::FileTimeToSystemTime(&local, &st);
    return LogTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
  }

 private:
  static FILETIME ToFileTime(uint64_t v) {
    return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
  }
  static uint64_t FromFileTime(const FILETIME& ft) {
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  }
  uint64_t biasSecond_ = ~0ULL;
  int64_t bias_ = 0;
};

void AppendLine(std::string& out, const LogEntry& e, LocalClock& clock) {
  out += FormatLogLine(clock.ToLocal(e.utcTime), e.threadId, e.level, e.module, e.file, e.function, e.line,
                       WideToUtf8(e.message));
  out += "\r\n";
}

}  // namespace

uint64_t UtcLogTime() {
  FILETIME ft;
  ::GetSystemTimeAsFileTime(&ft);
  return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

LogTime LocalLogTime() {
  SYSTEMTIME st;
  ::GetLocalTime(&st);
  return LogTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
}

Logger::Logger(std::wstring path) : shared_(std::make_shared<Shared>()) {
  shared_->path = std::move(path);
  std::thread(&Logger::WriterLoop, shared_).detach();
}

Logger::~Logger() { Stop(); }

Logger& Logger::Instance() {
  // The logger itself is never destroyed, so a commit during static destruction finds a
  // stopped logger rather than a dead one; the guard stops it at process end.
  static Logger* const logger = new Logger(MakeRunLogPath());
  struct StopAtExit {
    ~StopAtExit() { logger->Stop(); }
  };
  static StopAtExit guard;
  return *logger;
}

std::wstring Logger::MakeRunLogPath() {
  // The answer is the length needed when the buffer is too small: ask again with that.
  std::wstring temp(MAX_PATH + 1, L'\0');
  for (;;) {
    const DWORD n = ::GetTempPathW(static_cast<DWORD>(temp.size()), temp.data());
    if (n < temp.size()) {
      temp.resize(n);
      break;
    }
    temp.resize(n + 1);
  }
  // No temp folder: no log, rather than one in whatever the current folder is.
  if (temp.empty()) return std::wstring();
  std::wstring folder = LogFolder(temp);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(folder.c_str(), GetFileExInfoStandard, &data)) {
    ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  }
  std::wstring module(MAX_PATH, L'\0');
  for (;;) {
    DWORD len = ::GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
    if (len < module.size()) {
      module.resize(len);
      break;
    }
    module.resize(module.size() * 2);
  }
  return folder + LogFileName(module, LocalLogTime());
}

const std::wstring& Logger::Path() const { return shared_->path; }

bool Logger::IsStopped() const { return shared_->stopped.load(std::memory_order_acquire); }

void Logger::Queue(std::unique_ptr<LogEntry> entry) {
  if (IsStopped()) return;
  bool wasEmpty;
  {
    ExclusiveLock lock(shared_->lock);
    // Checked again under the lock: the writer's last batch may already be taken.
    if (shared_->stopped.load()) return;
    wasEmpty = shared_->queue.empty();
    shared_->queue.push_back(std::move(entry));
    ++shared_->queued;
  }
  // The writer only sleeps on an empty queue, so only the first entry needs to wake it.
  if (wasEmpty) ::WakeConditionVariable(&shared_->wake);
}

bool Logger::Flush(unsigned waitMs) {
  const ULONGLONG deadline = ::GetTickCount64() + waitMs;
  ExclusiveLock lock(shared_->lock);
  const uint64_t target = shared_->queued;
  while (shared_->written < target && !shared_->finished) {
    ULONGLONG now = ::GetTickCount64();
    if (now >= deadline) break;
    ::SleepConditionVariableSRW(&shared_->writtenSignal, &lock.Get(), static_cast<DWORD>(deadline - now), 0);
  }
  return shared_->written >= target;
}

bool Logger::Stop(unsigned waitMs) {
  {
    ExclusiveLock lock(shared_->lock);
    shared_->stopped.store(true, std::memory_order_release);
  }
  ::WakeAllConditionVariable(&shared_->wake);
  const ULONGLONG deadline = ::GetTickCount64() + waitMs;
  ExclusiveLock lock(shared_->lock);
  while (!shared_->finished) {
    ULONGLONG now = ::GetTickCount64();
    if (now >= deadline) break;
    ::SleepConditionVariableSRW(&shared_->finishedSignal, &lock.Get(), static_cast<DWORD>(deadline - now), 0);
  }
  return shared_->finished;
}

void Logger::WriterLoop(std::shared_ptr<Shared> shared) {
  UniqueHandle file = OpenLogFile(shared->path, OPEN_ALWAYS);
  std::deque<std::unique_ptr<LogEntry>> batch;
  std::string text;
  LocalClock clock;
  for (;;) {
    bool stopping;
    {
      ExclusiveLock lock(shared->lock);
      while (!shared->stopped.load() && shared->queue.empty()) {
        ::SleepConditionVariableSRW(&shared->wake, &lock.Get(), 1000, 0);
      }
      // Entries committed before the stop are still written, so the last lines of a run
      // (its End line above all) are not lost; commits after the stop never get here.
      batch.swap(shared->queue);
      stopping = shared->stopped.load();
    }
    text.clear();
    for (const auto& entry : batch) AppendLine(text, *entry, clock);
    const uint64_t count = batch.size();
    batch.clear();
    WriteAll(file, text);  // one write per batch: the batch is on disk when handled
    bool ok = false;
    if (!stopping && FileSize(file, &ok) > kLogRotateSize && ok) {
      // A rotation that failed leaves the log where it is, still written; the next batch
      // tries again.
      if (Rotate(file, shared->path)) file = OpenLogFile(shared->path, CREATE_NEW);
    }
    if (count > 0) {
      {
        ExclusiveLock lock(shared->lock);
        shared->written += count;
      }
      ::WakeAllConditionVariable(&shared->writtenSignal);
    }
    if (stopping) break;
  }
  WriteAll(file, FormatLogTime(LocalLogTime()) + " End...\r\n");
  bool ok = false;
  uint64_t size = FileSize(file, &ok);
  if (ok && size > kLogRotateSize) Rotate(file, shared->path);
  file.Reset();
  {
    ExclusiveLock lock(shared->lock);
    shared->finished = true;
  }
  ::WakeAllConditionVariable(&shared->finishedSignal);
  ::WakeAllConditionVariable(&shared->writtenSignal);  // a Flush waiting on a stopped logger
}

}  // namespace minilib
