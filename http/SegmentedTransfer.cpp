#include "http/SegmentedTransfer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "http/HeaderQuery.h"
#include "http/PartialRecordFile.h"
#include "http/SegmentPlan.h"
#include "http/TransferProgress.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"

using download_detail::Failure;
using download_detail::Server;

namespace {

// Each connection reads into a buffer of its own of this size: memory stays flat (at most
// 2 MiB for eight connections), reads stay few.
constexpr DWORD kSegmentBuffer = 256 * 1024;
// How often the calling thread rewrites the record while the segments run.
constexpr auto kRecordInterval = std::chrono::seconds(2);
// How often it reports progress (a connection's end wakes it at once).
constexpr auto kProgressWait = std::chrono::milliseconds(100);

// The segments and what the connections did, under one lock. Connections (worker threads)
// take work and count bytes; the calling thread reports and writes the record.
struct Segments {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<Segment> parts;
  std::vector<bool> assigned;
  std::vector<uint64_t> requested;  // per segment, the end of its request in flight
  uint64_t received = 0;  // this call's bytes
  uint32_t running = 0;   // connections not yet ended
  bool stop = false;      // a failure ends every connection
  std::optional<DownloadResult> failure;
  std::optional<DownloadResult> refusal;  // the last range a connection could not get

  uint64_t Kept() const {
    uint64_t kept = 0;
    for (const Segment& s : parts) kept += s.done;
    return kept;
  }
};

bool WriteAt(HANDLE file, uint64_t offset, const char* data, DWORD length) {
  while (length > 0) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD written = 0;
    if (!WriteFile(file, data, length, &written, &at)) return false;
    if (written == 0) {
      SetLastError(ERROR_HANDLE_DISK_FULL);
      return false;
    }
    data += written;
    offset += written;
    length -= written;
  }
  return true;
}

// What became of one segment's request.
enum class Fetch { kDone, kRangeRefused, kFailed };

// Fetches the rest of segment `index` in requests of at most kRequestSpan bytes: another
// connection may take the part beyond the request in flight (the segment then ends
// earlier). Runs on a connection's thread.
Fetch FetchSegment(const Server& server, const std::wstring& url, const std::wstring& validator, uint64_t length,
                   HANDLE file, Segments& shared, size_t index, char* buffer) {
  for (;;) {
    uint64_t first = 0, last = 0;
    {
      std::lock_guard<std::mutex> hold(shared.lock);
      if (shared.stop) return Fetch::kFailed;
      const Segment& s = shared.parts[index];
      if (s.Left() == 0) return Fetch::kDone;
      first = s.Next();
      last = std::min(s.end, first + kRequestSpan) - 1;
      shared.requested[index] = last + 1;
    }
    const std::wstring headers =
        L"Range: bytes=" + std::to_wstring(first) + L"-" + std::to_wstring(last) + L"\r\nIf-Range: " + validator;
    WinHttpHandle get;
    DWORD status = 0;
    if (auto failed = download_detail::SendGet(server, url, headers, get, status)) {
      std::lock_guard<std::mutex> hold(shared.lock);
      shared.refusal = *failed;
      return Fetch::kRangeRefused;  // no byte came: another connection may take the range
    }
    if (status != 206 ||
        !RangeAnswerFits(QueryHeaderText(get.Get(), WINHTTP_QUERY_CONTENT_RANGE), first, last, length)) {
      MLOG_INFO(kTagDownload) << "range " << first << "-" << last << " not served (http code: "
                              << static_cast<unsigned>(status) << ") url: " << url;
      std::lock_guard<std::mutex> hold(shared.lock);
      shared.refusal = Failure(DownloadError::kReceive, status);
      shared.refusal->httpStatus = status;
      return Fetch::kRangeRefused;
    }
    for (uint64_t next = first; next <= last;) {
      {
        std::lock_guard<std::mutex> hold(shared.lock);
        if (shared.stop) return Fetch::kFailed;
      }
      DWORD available = 0;
      if (!WinHttpQueryDataAvailable(get.Get(), &available)) {
        std::lock_guard<std::mutex> hold(shared.lock);
        if (!shared.failure) shared.failure = Failure(DownloadError::kQueryData, GetLastError());
        return Fetch::kFailed;
      }
      DWORD bytesRead = 0;
      if (available > 0) {
        const DWORD wanted = static_cast<DWORD>(std::min<uint64_t>({available, kSegmentBuffer, last + 1 - next}));
        if (!WinHttpReadData(get.Get(), buffer, wanted, &bytesRead)) {
          std::lock_guard<std::mutex> hold(shared.lock);
          if (!shared.failure) shared.failure = Failure(DownloadError::kRead, GetLastError());
          return Fetch::kFailed;
        }
      }
      if (bytesRead == 0) {  // the body ended before the range did
        std::lock_guard<std::mutex> hold(shared.lock);
        if (!shared.failure) shared.failure = Failure(DownloadError::kRead, ERROR_HANDLE_EOF);
        return Fetch::kFailed;
      }
      if (!WriteAt(file, next, buffer, bytesRead)) {
        std::lock_guard<std::mutex> hold(shared.lock);
        if (!shared.failure) shared.failure = Failure(DownloadError::kFile, GetLastError());
        return Fetch::kFailed;
      }
      next += bytesRead;
      std::lock_guard<std::mutex> hold(shared.lock);
      shared.parts[index].done += bytesRead;
      shared.received += bytesRead;
    }
  }
}

// One connection: takes work until none is left, a range is refused, or anything fails.
void Connection(const Server& server, const std::wstring& url, const std::wstring& validator, uint64_t length,
                HANDLE file, Segments& shared) {
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kSegmentBuffer]);
  for (;;) {
    std::optional<size_t> index;
    {
      std::lock_guard<std::mutex> hold(shared.lock);
      if (!buffer && !shared.failure) shared.failure = Failure(DownloadError::kNoBuffer, ERROR_OUTOFMEMORY);
      if (!buffer || shared.stop) break;
      index = TakeWork(shared.parts, shared.assigned, shared.requested);
    }
    if (!index) break;
    Fetch fetched = Fetch::kFailed;
    try {
      fetched = FetchSegment(server, url, validator, length, file, shared, *index, buffer.get());
    } catch (const std::bad_alloc&) {  // a request's text: the call fails, the process goes on
      std::lock_guard<std::mutex> hold(shared.lock);
      if (!shared.failure) shared.failure = Failure(DownloadError::kNoBuffer, ERROR_OUTOFMEMORY);
    }
    std::lock_guard<std::mutex> hold(shared.lock);
    shared.assigned[*index] = false;  // its rest, if any, is free for another connection
    shared.requested[*index] = 0;
    if (fetched == Fetch::kFailed) shared.stop = true;
    if (fetched != Fetch::kDone) break;  // a refused range ends this connection, not the others
  }
  {
    std::lock_guard<std::mutex> hold(shared.lock);
    --shared.running;
  }
  shared.changed.notify_all();
}

}  // namespace

SegmentedResult TransferInSegments(const Server& server, const std::wstring& url, PartialRecord record, HANDLE file,
                                   const utils::HeldFolder& folder, const std::wstring& recordName,
                                   uint32_t connections, const DownloadProgress& progress) {
  Segments shared;
  shared.parts = record.segments;
  const uint64_t keptAtStart = shared.Kept();
  const std::wstring validator = IfRangeValidator(record);
  const uint32_t count = std::max<uint32_t>(1, connections);
  MLOG_INFO(kTagDownload) << "download in " << count << " connections, " << shared.parts.size() << " segments, "
                          << keptAtStart << " of " << record.length << " bytes kept url: " << url;
  if (progress) progress(ComputeProgress(keptAtStart, 0, record.length, 0).percent, 0);

  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  shared.running = count;
  for (uint32_t i = 0; i < count; ++i) {
    try {
      threads.emplace_back(Connection, std::cref(server), std::cref(url), std::cref(validator), record.length, file,
                           std::ref(shared));
    } catch (const std::system_error&) {
      std::lock_guard<std::mutex> hold(shared.lock);
      shared.running -= count - i;  // fewer connections: the others take their work
      break;
    }
  }

  // The calling thread reports progress and keeps the record while the connections run.
  auto lastRecord = std::chrono::steady_clock::now();
  uint64_t reported = 0;
  for (;;) {
    uint64_t received = 0;
    bool ended = false;
    std::vector<Segment> snapshot;
    {
      std::unique_lock<std::mutex> hold(shared.lock);
      shared.changed.wait_for(hold, kProgressWait);
      received = shared.received;
      ended = shared.running == 0;
      if (ended || std::chrono::steady_clock::now() - lastRecord >= kRecordInterval) snapshot = shared.parts;
    }
    if (progress && received != reported) {
      const ProgressFigures figures = ComputeProgress(keptAtStart, received, record.length,
                                                      download_detail::MicrosecondsSince(start));
      progress(figures.percent, figures.speedKBps);
      reported = received;
    }
    if (!snapshot.empty() && !ended) {
      record.segments = snapshot;
      (void)WritePartialRecordFile(folder, recordName, record);  // a lost update only costs a refetch
      lastRecord = std::chrono::steady_clock::now();
    }
    if (ended) break;
  }
  for (std::thread& t : threads) t.join();

  SegmentedResult out;
  record.segments = shared.parts;
  const uint64_t kept = shared.Kept();
  out.result.bytesKept = kept;
  if (kept == record.length) {
    out.outcome = SegmentedOutcome::kComplete;
    out.result.ok = true;
    return out;
  }
  if (const DWORD error = WritePartialRecordFile(folder, recordName, record); error != ERROR_SUCCESS)
    MLOG_WARN(kTagDownload) << "the record of the partial download was not kept url: " << url
                            << minilib::ErrorCode(error);
  if (shared.failure) {
    out.result = *shared.failure;
    out.result.bytesKept = kept;
    return out;
  }
  // Every connection ended on a range it could not get, answered with the whole file or
  // another range: the server does not honour ranges (any more).
  if (shared.refusal && shared.refusal->errorType == DownloadError::kReceive && shared.refusal->httpStatus != 0 &&
      IsSuccessStatus(shared.refusal->httpStatus)) {
    out.outcome = SegmentedOutcome::kRangesRefused;
    return out;
  }
  out.result = shared.refusal.value_or(Failure(DownloadError::kReceive, ERROR_WINHTTP_INVALID_SERVER_RESPONSE));
  out.result.bytesKept = kept;
  return out;
}
