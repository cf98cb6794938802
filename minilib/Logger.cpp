#include "minilib/Logger.h"

#include <windows.h>
#include <shlobj.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "minilib/StringConvert.h"
#include "minilib/UniqueHandle.h"

namespace minilib {

// The ring's size: 2048 records of at most 512 bytes (1 MiB). A burst larger than that
// makes its callers wait for the writer; the writer frees up to kWriterBatch records at a
// time, so a waiting caller then goes on for many lines before it may wait again.
constexpr uint32_t kLogRingRecords = 2048;
constexpr uint32_t kWriterBatch = 512;
constexpr ULONGLONG kWriterGoneMs = 5000;

// What the callers and the writer share. The ring needs no lock; the lock and its condition
// variables are for the rare waits only: a caller on a full ring, Flush, Stop.
struct Logger::Shared {
  std::wstring path;
  LogRing ring{kLogRingRecords};
  std::atomic<bool> stopped{false};
  // Set by the writer before it sleeps on `wake`; a caller that publishes a line and finds
  // it set clears it and sets the event, so only a sleeping writer costs a caller a call.
  std::atomic<bool> writerSleeping{false};
  UniqueHandle wake{::CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  std::atomic<int> spaceWaiters{0};  // callers waiting for room
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE space = CONDITION_VARIABLE_INIT;
  // Lines written, counted as the ring counts its claims (modulo 2^32), guarded by lock:
  // Flush waits for it to reach the claims made before it.
  uint32_t written = 0;
  CONDITION_VARIABLE writtenSignal = CONDITION_VARIABLE_INIT;
  bool finished = false;  // guarded by lock
  CONDITION_VARIABLE finishedSignal = CONDITION_VARIABLE_INIT;

  void WakeWriter() {
    if (writerSleeping.exchange(false)) ::SetEvent(wake.Get());
  }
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

// The file name and the function are cut where the fixed fields of earlier versions cut
// them, so lines read as they always did.
constexpr size_t kFileNameField = 255;
constexpr size_t kFunctionField = 127;

void AppendLine(std::string& out, const LogRecordSlot& r, LocalClock& clock) {
  const std::string_view file = std::string_view(r.file).substr(0, kFileNameField);
  const std::string_view function = QualifiedFunctionName(r.function).substr(0, kFunctionField);
  out += FormatLogLine(clock.ToLocal(r.utcTime), r.threadId, r.level, r.module, file, function, r.line,
                       WideToUtf8(r.Message()));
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

void Logger::Commit(const LogLine& line) {
  Shared& shared = *shared_;
  if (shared.stopped.load(std::memory_order_acquire)) return;
  ULONGLONG stalledSince = 0;
  uint32_t writtenBefore = 0;
  while (!shared.ring.TryPush(line)) {
    // Full: wait for the writer to free records. The wait is bounded and repeated, so a
    // wake-up missed between the check and the sleep costs 10 ms, never the line.
    shared.WakeWriter();
    ExclusiveLock lock(shared.lock);
    if (shared.finished) return;  // stopped and done: nobody takes lines any more
    // A writer that has written nothing for kWriterGoneMs is gone (at process exit the
    // system ends it before static destructors run): the line is dropped, not waited for
    // for ever.
    const ULONGLONG now = ::GetTickCount64();
    if (stalledSince == 0 || shared.written != writtenBefore) {
      stalledSince = now;
      writtenBefore = shared.written;
    } else if (now - stalledSince > kWriterGoneMs) {
      return;
    }
    shared.spaceWaiters.fetch_add(1);
    ::SleepConditionVariableSRW(&shared.space, &lock.Get(), 10, 0);
    shared.spaceWaiters.fetch_sub(1);
  }
  // The publication above and the look at the writer's flag below must not pass each other
  // (the writer sets the flag, then looks at the ring).
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (shared.writerSleeping.load(std::memory_order_relaxed)) shared.WakeWriter();
}

bool Logger::Flush(unsigned waitMs) {
  Shared& shared = *shared_;
  const uint32_t target = shared.ring.Claimed();
  shared.WakeWriter();
  const ULONGLONG deadline = ::GetTickCount64() + waitMs;
  ExclusiveLock lock(shared.lock);
  while (static_cast<int32_t>(target - shared.written) > 0 && !shared.finished) {
    ULONGLONG now = ::GetTickCount64();
    if (now >= deadline) break;
    ::SleepConditionVariableSRW(&shared.writtenSignal, &lock.Get(), static_cast<DWORD>(deadline - now), 0);
  }
  return static_cast<int32_t>(target - shared.written) <= 0;
}

bool Logger::Stop(unsigned waitMs) {
  Shared& shared = *shared_;
  shared.stopped.store(true, std::memory_order_release);
  ::SetEvent(shared.wake.Get());
  const ULONGLONG deadline = ::GetTickCount64() + waitMs;
  ExclusiveLock lock(shared.lock);
  while (!shared.finished) {
    ULONGLONG now = ::GetTickCount64();
    if (now >= deadline) break;
    ::SleepConditionVariableSRW(&shared.finishedSignal, &lock.Get(), static_cast<DWORD>(deadline - now), 0);
  }
  return shared.finished;
}

// Runs on the writer thread.
void Logger::WriterLoop(std::shared_ptr<Shared> owner) {
  Shared& shared = *owner;
  UniqueHandle file = OpenLogFile(shared.path, OPEN_ALWAYS);
  std::string text;
  LocalClock clock;
  int stopWaits = 0;
  for (;;) {
    text.clear();
    uint32_t count = 0;
    for (const LogRecordSlot* record; count < kWriterBatch && (record = shared.ring.Front()) != nullptr; ++count) {
      AppendLine(text, *record, clock);
      shared.ring.Pop();
    }
    if (count > 0) {
      if (shared.spaceWaiters.load() > 0) ::WakeAllConditionVariable(&shared.space);
      WriteAll(file, text);  // one write per batch: the batch is on disk when counted
      bool ok = false;
      if (!shared.stopped.load() && FileSize(file, &ok) > kLogRotateSize && ok) {
        // A rotation that failed leaves the log where it is, still written; the next batch
        // tries again.
        if (Rotate(file, shared.path)) file = OpenLogFile(shared.path, CREATE_NEW);
      }
      {
        ExclusiveLock lock(shared.lock);
        shared.written += count;
      }
      ::WakeAllConditionVariable(&shared.writtenSignal);
      continue;
    }
    if (shared.stopped.load(std::memory_order_acquire)) {
      // Lines committed before the stop are still written, so the last lines of a run (its
      // End line above all) are not lost. A line claimed but not yet filled is waited for
      // (bounded: its thread may have been stopped for good).
      if (shared.ring.Claimed() == shared.ring.Taken() || ++stopWaits > 200) break;
      ::Sleep(1);
      continue;
    }
    shared.writerSleeping.store(true);  // sequentially consistent: see Commit
    if (shared.ring.Front() == nullptr && !shared.stopped.load()) ::WaitForSingleObject(shared.wake.Get(), 1000);
    shared.writerSleeping.store(false, std::memory_order_relaxed);
  }
  WriteAll(file, FormatLogTime(LocalLogTime()) + " End...\r\n");
  bool ok = false;
  uint64_t size = FileSize(file, &ok);
  if (ok && size > kLogRotateSize) Rotate(file, shared.path);
  file.Reset();
  {
    ExclusiveLock lock(shared.lock);
    shared.finished = true;
  }
  ::WakeAllConditionVariable(&shared.finishedSignal);
  ::WakeAllConditionVariable(&shared.writtenSignal);  // a Flush waiting on a stopped logger
  ::WakeAllConditionVariable(&shared.space);          // callers waiting for room: none will come
}

}  // namespace minilib
