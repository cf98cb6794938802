#include "http/DownloadFile.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "http/DownloadSession.h"
#include "http/DownloadUrl.h"
#include "http/HeaderQuery.h"
#include "http/PartialDownload.h"
#include "http/PartialRecordFile.h"
#include "http/RequestTarget.h"
#include "http/SegmentPlan.h"
#include "http/SegmentedTransfer.h"
#include "http/ResponseFields.h"
#include "http/TransferProgress.h"
#include "http/UserProxyRoute.h"
#include "http/WinHttpHandle.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "minilib/UniqueHandle.h"

namespace download_detail {

DownloadResult Failure(DownloadError type, DWORD error, uint64_t kept) {
  DownloadResult result;
  result.errorType = type;
  result.systemError = error;
  result.bytesKept = kept;
  return result;
}

}  // namespace download_detail

using download_detail::Failure;
using download_detail::Server;

namespace {

// The object path is escaped here, so WinHTTP is told to send it as it stands.
DWORD RequestFlags(bool secure) {
  DWORD flags = WINHTTP_FLAG_REFRESH | WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY;
  if (secure) flags |= WINHTTP_FLAG_SECURE;
  return flags;
}

std::optional<DownloadResult> OpenRoute(const std::wstring& agent, const ProxyRoute& route, Server& server) {
  server.connection.Reset();
  server.session.Reset(OpenRouteSession(agent, route));
  if (!server.session) return Failure(DownloadError::kOpen, GetLastError());
  server.route = route;
  server.connection.Reset(WinHttpConnect(server.session.Get(), server.host.c_str(), server.port, 0));
  if (!server.connection) return Failure(DownloadError::kConnect, GetLastError());
  return std::nullopt;
}

constexpr DWORD kProxyAuthRequired = 407;

DWORD QueryStatus(HINTERNET request) {
  DWORD status = 0;
  DWORD statusSize = sizeof(status);
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize, WINHTTP_NO_HEADER_INDEX))
    return 0;
  return status;
}

// Arms `request` with the logged-on user's credentials for the scheme the proxy offers
// (no user name: the platform's integrated log-on). False when there is nothing to offer.
bool OfferUserCredentials(HINTERNET request, const ProxyRoute& route) {
  DWORD supported = 0, first = 0, target = 0;
  if (!WinHttpQueryAuthSchemes(request, &supported, &first, &target)) {
    MLOG_WARN(kTagDownload) << "WinHttpQueryAuthSchemes failed proxy: " << route.proxy
                            << minilib::ErrorCode(GetLastError());
    return false;
  }
  const DWORD scheme = ChooseProxyAuthScheme(supported, first);
  if (scheme == 0) return false;
  if (!WinHttpSetCredentials(request, WINHTTP_AUTH_TARGET_PROXY, scheme, nullptr, nullptr, nullptr)) {
    MLOG_WARN(kTagDownload) << "WinHttpSetCredentials failed proxy: " << route.proxy << " scheme: " << scheme
                            << minilib::ErrorCode(GetLastError());
    return false;
  }
  return true;
}

// The proxy still demands credentials after the user's were offered (or none could be):
// the transfer cannot be sent, and asking again would only loop.
DownloadResult ProxyRefused(const Server& server, const std::wstring& url) {
  MLOG_ERROR(kTagDownload) << "proxy " << server.route.proxy << " refused the transfer. http code: "
                           << static_cast<unsigned>(kProxyAuthRequired) << " url: " << url;
  DownloadResult result = Failure(DownloadError::kSend, kProxyAuthRequired);
  result.httpStatus = kProxyAuthRequired;
  return result;
}

// Sends `request` with `headers` (may be empty) and waits for its answer; a 407 of a proxy
// the user chose is answered once with the user's credentials. sendError: the send's
// failure, answerError: the wait's, else 0. False when the request could not be sent or no
// answer came.
bool SendOnRoute(const Server& server, HINTERNET request, const std::wstring& headers, DWORD& sendError,
                 DWORD& answerError, DWORD& status) {
  sendError = 0;
  answerError = 0;
  status = 0;
  for (int round = 0; round < 2; ++round) {
    const BOOL sent = headers.empty()
                          ? WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0)
                          : WinHttpSendRequest(request, headers.c_str(), static_cast<DWORD>(-1L),
                                               WINHTTP_NO_REQUEST_DATA, 0, 0, 0);
    if (!sent) {
      sendError = GetLastError();
      return false;
    }
    if (!WinHttpReceiveResponse(request, nullptr)) {
      answerError = GetLastError();
      return false;
    }
    status = QueryStatus(request);
    if (status != kProxyAuthRequired || !MayOfferUserCredentials(server.route) || round == 1 ||
        !OfferUserCredentials(request, server.route))
      return true;
  }
  return true;
}

// What the HEAD answer says of the file: its length (read as text, so sizes past 4 GiB
// work; 0 when absent or when the HEAD fails) and its validators. reachError: why the HEAD
// had no answer (its send or the wait for the answer failed), 0 when it had one; status:
// the answer's, 0 when none.
PartialRecord ProbeHead(const Server& server, const std::wstring& url, DWORD& reachError, DWORD& status) {
  PartialRecord answer;
  answer.url = url;
  reachError = 0;
  status = 0;
  WinHttpHandle head(WinHttpOpenRequest(server.connection.Get(), L"HEAD", server.object.c_str(), nullptr,
                                        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, RequestFlags(server.secure)));
  if (!head) return answer;
  DWORD sendError = 0, answerError = 0;
  if (!SendOnRoute(server, head.Get(), L"", sendError, answerError, status)) {
    // A connection reset or refused may surface only once the answer is awaited.
    reachError = sendError != 0 ? sendError : answerError;
    return answer;
  }
  answer.length = ParseContentLengthText(QueryHeaderText(head.Get(), WINHTTP_QUERY_CONTENT_LENGTH)).value_or(0);
  answer.etag = QueryHeaderText(head.Get(), WINHTTP_QUERY_ETAG);
  answer.lastModified = QueryHeaderText(head.Get(), WINHTTP_QUERY_LAST_MODIFIED);
  return answer;
}

// The next route after `tried` failed to carry the HEAD: the system default, then the
// user's settings; none when those were tried already.
std::optional<ProxyRoute> NextRoute(const Server& server, const std::wstring& url, const std::vector<ProxyRoute>& tried) {
  if (std::find(tried.begin(), tried.end(), ProxyRoute{}) == tried.end()) return ProxyRoute{};
  uint32_t lookupError = 0;
  return ChooseFallbackRoute(FindUserProxyRoute(server.session.Get(), url, lookupError), tried);
}

// Opens the route to the URL's host and sends the HEAD on it: the route remembered for the
// host, else the system default; when the HEAD cannot reach the host that way, the next
// route, each at most once. A remembered route that fails is forgotten. The route that
// carried the HEAD is remembered; when none did, the last one tried stays open and the GET
// reports its failure.
std::optional<DownloadResult> Reach(const std::wstring& url, const std::wstring& userAgent, Server& server,
                                    PartialRecord& head) {
  const std::wstring agent = userAgent.empty() ? std::wstring(kDefaultDownloadUserAgent) : userAgent;
  std::optional<DownloadUrlParts> parts = SplitDownloadUrl(url);
  if (!parts) return Failure(DownloadError::kUrl, ERROR_WINHTTP_INVALID_URL);
  server.host = parts->host;
  server.port = parts->port;
  server.object = EscapeRequestTarget(parts->path);
  server.secure = parts->secure;

  const std::optional<ProxyRoute> remembered = RememberedProxyRoute(server.host);
  std::optional<ProxyRoute> route = remembered.value_or(ProxyRoute{});
  std::vector<ProxyRoute> tried;
  DWORD reachError = 0;
  DWORD status = 0;
  while (route) {
    if (auto failed = OpenRoute(agent, *route, server)) return failed;
    head = ProbeHead(server, url, reachError, status);
    if (status == kProxyAuthRequired && !route->IsDefault()) return ProxyRefused(server, url);
    if (reachError == 0) {
      RememberProxyRoute(server.host, *route);
      if (!route->IsDefault())
        MLOG_INFO(kTagDownload) << "download through the proxy " << route->proxy << " url: " << url;
      return std::nullopt;
    }
    if (!IsRouteFailure(reachError)) return std::nullopt;
    if (remembered && tried.empty()) ForgetProxyRoute(server.host);
    tried.push_back(*route);
    route = NextRoute(server, url, tried);
  }
  return std::nullopt;
}

}  // namespace

namespace download_detail {

std::optional<DownloadResult> SendGet(const Server& server, const std::wstring& url, const std::wstring& headers,
                                      WinHttpHandle& get, DWORD& status) {
  get.Reset(WinHttpOpenRequest(server.connection.Get(), L"GET", server.object.c_str(), nullptr, WINHTTP_NO_REFERER,
                               WINHTTP_DEFAULT_ACCEPT_TYPES, RequestFlags(server.secure)));
  if (!get) return Failure(DownloadError::kOpenRequest, GetLastError());
  DWORD sendError = 0, answerError = 0;
  if (!SendOnRoute(server, get.Get(), headers, sendError, answerError, status))
    return sendError != 0 ? Failure(DownloadError::kSend, sendError) : Failure(DownloadError::kReceive, answerError);
  if (status == 0) {
    const DWORD error = GetLastError();
    MLOG_WARN(kTagDownload) << "WinHttpQueryHeaders for the status failed url: " << url << minilib::ErrorCode(error);
    return Failure(DownloadError::kReceive, error);
  }
  if (status == kProxyAuthRequired && !server.route.IsDefault()) return ProxyRefused(server, url);
  return std::nullopt;
}

DownloadResult Refused(const std::wstring& url, DWORD status, uint64_t kept) {
  MLOG_WARN(kTagDownload) << "download failed. http code: " << static_cast<unsigned>(status) << " url: " << url;
  DownloadResult result = Failure(DownloadError::kReceive, status, kept);
  result.httpStatus = status;
  return result;
}

}  // namespace download_detail

using download_detail::Refused;
using download_detail::SendGet;

namespace {

bool WriteAll(HANDLE file, const char* data, DWORD length) {
  while (length > 0) {
    DWORD written = 0;
    if (!WriteFile(file, data, length, &written, nullptr)) return false;
    if (written == 0) {
      SetLastError(ERROR_HANDLE_DISK_FULL);
      return false;
    }
    data += written;
    length -= written;
  }
  return true;
}

}  // namespace

uint64_t download_detail::MicrosecondsSince(std::chrono::steady_clock::time_point start) {
  auto elapsed = std::chrono::steady_clock::now() - start;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

using download_detail::MicrosecondsSince;

namespace {

// Streams the answer's body to `file` (positioned after the `resumed` bytes it keeps).
DownloadResult ReceiveBody(HINTERNET get, HANDLE file, uint64_t resumed, uint64_t expected,
                           const DownloadProgress& progress) {
  uint32_t bufferSize = kMinReadBuffer;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[bufferSize]);
  const auto start = std::chrono::steady_clock::now();
  uint64_t received = 0;
  for (;;) {
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(get, &available))
      return Failure(DownloadError::kQueryData, GetLastError(), resumed + received);
    DWORD bytesRead = 0;
    if (available > 0) {
      uint32_t wanted = ReadBufferSize(bufferSize, available);
      if (wanted != bufferSize) {
        buffer.reset(new (std::nothrow) char[wanted]);
        bufferSize = wanted;
      }
      if (!buffer) return Failure(DownloadError::kNoBuffer, ERROR_OUTOFMEMORY, resumed + received);
      DWORD toRead = available < bufferSize ? available : bufferSize - 1;
      std::memset(buffer.get(), 0, toRead + 1);
      if (!WinHttpReadData(get, buffer.get(), toRead, &bytesRead))
        return Failure(DownloadError::kRead, GetLastError(), resumed + received);
    }
    if (bytesRead == 0) {
      // No more data: complete without a known size, cut short with one.
      if (NextTransferStep(resumed + received, expected, 0) == TransferStep::kComplete) break;
      return Failure(DownloadError::kRead, ERROR_HANDLE_EOF, resumed + received);
    }
    if (!WriteAll(file, buffer.get(), bytesRead)) return Failure(DownloadError::kFile, GetLastError(), resumed + received);
    received += bytesRead;
    if (progress) {
      ProgressFigures figures = ComputeProgress(resumed, received, expected, MicrosecondsSince(start));
      progress(figures.percent, figures.speedKBps);
    }
    if (NextTransferStep(resumed + received, expected, bytesRead) == TransferStep::kComplete) break;
  }
  DownloadResult done;
  done.ok = true;
  done.bytesKept = resumed + received;
  return done;
}

}  // namespace

DownloadResult DownloadFile(const std::wstring& url, const std::wstring& localPath,
                            const DownloadProgress& progress, const std::wstring& userAgent) {
  Server server;
  PartialRecord head;
  if (auto failed = Reach(url, userAgent, server, head)) return *failed;
  const uint64_t expected = head.length;
  WinHttpHandle get;
  DWORD status = 0;
  if (auto failed = SendGet(server, url, L"", get, status)) return *failed;
  if (!IsSuccessStatus(status)) return Refused(url, status, 0);

  // Only now: a failed connection leaves an existing file as it was.
  minilib::UniqueHandle file(CreateFileW(localPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return Failure(DownloadError::kFile, GetLastError());
  return ReceiveBody(get.Get(), file.Get(), 0, expected, progress);
}

namespace {

// The size of the partial file, opened for appending; an empty handle when there is none
// (or only something that is not a plain file of that name, which is cleared).
uint64_t OpenPartial(const utils::HeldFolder& folder, const std::wstring& name, minilib::UniqueHandle& file) {
  DWORD error = 0;
  file = utils::OpenFileIn(folder, name, utils::FileUse::Append, error);
  LARGE_INTEGER size{};
  if (file && GetFileSizeEx(file.Get(), &size)) return static_cast<uint64_t>(size.QuadPart);
  file.Reset();
  return 0;
}

}  // namespace

DownloadResult DownloadFileResuming(const std::wstring& url, const std::wstring& localPath,
                                    const DownloadProgress& progress, const std::wstring& userAgent,
                                    uint32_t connections) {
  const size_t slash = localPath.find_last_of(L'\\');
  if (slash == std::wstring::npos) return Failure(DownloadError::kFile, ERROR_INVALID_NAME);
  utils::HeldFolder folder;
  if (const DWORD error = utils::HoldFolder(localPath.substr(0, slash + 1), folder); error != ERROR_SUCCESS) {
    return Failure(DownloadError::kFile, error);
  }
  return DownloadFileResuming(url, folder, localPath.substr(slash + 1), progress, userAgent, connections);
}

namespace {

// The package's bytes are all in the partial file: it becomes the package.
DownloadResult Finish(const utils::HeldFolder& folder, minilib::UniqueHandle& file, const std::wstring& name,
                      const std::wstring& recordName, DownloadResult result) {
  if (!FlushFileBuffers(file.Get())) return Failure(DownloadError::kFile, GetLastError(), result.bytesKept);
  if (const DWORD error = utils::RenameInto(folder, file.Get(), name); error != ERROR_SUCCESS)
    return Failure(DownloadError::kFile, error, result.bytesKept);
  file.Reset();
  (void)utils::ClearName(folder, recordName);
  return result;
}

// A new partial file as long as the package, for its segments, and its record.
DownloadResult StartSegmented(const utils::HeldFolder& folder, const std::wstring& partialName,
                              const std::wstring& recordName, PartialRecord& record, uint32_t connections,
                              minilib::UniqueHandle& file) {
  file.Reset();
  DWORD error = 0;
  file = utils::CreateFileIn(folder, partialName, error);
  if (!file) return Failure(DownloadError::kFile, error);
  LARGE_INTEGER size{};
  size.QuadPart = static_cast<LONGLONG>(record.length);
  if (!SetFilePointerEx(file.Get(), size, nullptr, FILE_BEGIN) || !SetEndOfFile(file.Get()))
    return Failure(DownloadError::kFile, GetLastError());
  record.segments = PlanSegments(record.length, connections);
  if (error = WritePartialRecordFile(folder, recordName, record); error != ERROR_SUCCESS)
    return Failure(DownloadError::kFile, error);
  DownloadResult ready;
  ready.ok = true;
  return ready;
}

}  // namespace

namespace {

// One GET for the rest of the package from `offset` (0: the whole file, into a new partial
// file); `file` is the partial file to continue when offset > 0.
DownloadResult TransferOnOneConnection(const Server& server, const std::wstring& url, const utils::HeldFolder& folder,
                                       const std::wstring& partialName, const std::wstring& recordName,
                                       const std::wstring& name, const PartialRecord& current, uint64_t offset,
                                       minilib::UniqueHandle& file, const DownloadProgress& progress) {
  WinHttpHandle get;
  DWORD status = 0;
  if (offset > 0) {
    const std::wstring headers =
        L"Range: bytes=" + std::to_wstring(offset) + L"-\r\nIf-Range: " + IfRangeValidator(current);
    if (auto failed = SendGet(server, url, headers, get, status)) {
      failed->bytesKept = offset;
      return *failed;
    }
    switch (JudgeRangeAnswer(offset, current.length, status, QueryHeaderText(get.Get(), WINHTTP_QUERY_CONTENT_RANGE))) {
      case RangeAnswer::kAppend:
        MLOG_INFO(kTagDownload) << "resume download at " << offset << " of " << current.length << " bytes url: " << url;
        break;
      case RangeAnswer::kStartOver:
        MLOG_INFO(kTagDownload) << "resume refused (http code: " << static_cast<unsigned>(status)
                                << "): starting over url: " << url;
        offset = 0;
        break;
      case RangeAnswer::kFreshGet:
        MLOG_INFO(kTagDownload) << "resume refused (http code: " << static_cast<unsigned>(status)
                                << "): asking for the whole file url: " << url;
        offset = 0;
        if (auto failed = SendGet(server, url, L"", get, status)) return *failed;
        break;
      case RangeAnswer::kRefused:
        return Refused(url, status, offset);
    }
  } else if (auto failed = SendGet(server, url, L"", get, status)) {
    return *failed;
  }
  if (!IsSuccessStatus(status)) return Refused(url, status, 0);

  if (offset > 0) {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!file || !SetFilePointerEx(file.Get(), position, nullptr, FILE_BEGIN) || !SetEndOfFile(file.Get()))
      return Failure(DownloadError::kFile, GetLastError(), offset);
    if (progress) progress(ComputeProgress(offset, 0, current.length, 0).percent, 0);
  } else {
    // A new file, never the old one cut in place (it could be another file's second name);
    // the bytes go in only once the record says what they belong to.
    file.Reset();
    DWORD error = 0;
    file = utils::CreateFileIn(folder, partialName, error);
    if (!file) return Failure(DownloadError::kFile, error);
    if (error = WritePartialRecordFile(folder, recordName, current); error != ERROR_SUCCESS)
      return Failure(DownloadError::kFile, error);
  }
  DownloadResult result = ReceiveBody(get.Get(), file.Get(), offset, current.length, progress);
  if (!result.ok) return result;
  return Finish(folder, file, name, recordName, result);
}

}  // namespace

DownloadResult DownloadFileResuming(const std::wstring& url, const utils::HeldFolder& folder, const std::wstring& name,
                                    const DownloadProgress& progress, const std::wstring& userAgent,
                                    uint32_t connections) {
  const std::wstring partialName = name + kPartialSuffix;
  const std::wstring recordName = name + kPartialRecordSuffix;
  Server server;
  PartialRecord current;
  if (auto failed = Reach(url, userAgent, server, current)) return *failed;
  minilib::UniqueHandle file;
  const uint64_t partialSize = OpenPartial(folder, partialName, file);
  const std::optional<PartialRecord> stored = ReadPartialRecordFile(folder, recordName);
  uint64_t offset = ResumeOffset(stored, partialSize, current);

  // In segments: those of the record when they belong to this file, else new ones for a
  // package the plan splits (unless one connection's bytes can be continued).
  if (connections > 1) {
    PartialRecord segmented = current;
    if (auto resumed = ResumeSegments(stored, partialSize, current); resumed && file) {
      segmented.segments = std::move(*resumed);
    } else if (offset == 0 && ShouldSplit(current, connections)) {
      if (partialSize > 0)
        MLOG_INFO(kTagDownload) << "partial download of " << url << " (" << partialSize
                                << " bytes) does not match the server's file: starting over";
      DownloadResult ready = StartSegmented(folder, partialName, recordName, segmented, connections, file);
      if (!ready.ok) return ready;
    }
    if (!segmented.segments.empty()) {
      SegmentedResult done =
          TransferInSegments(server, url, segmented, file.Get(), folder, recordName, connections, progress);
      if (done.outcome == SegmentedOutcome::kComplete) return Finish(folder, file, name, recordName, done.result);
      if (done.outcome == SegmentedOutcome::kFailed) return done.result;
      MLOG_INFO(kTagDownload) << "the server does not honour ranges: one connection from the start url: " << url;
      file.Reset();
      return TransferOnOneConnection(server, url, folder, partialName, recordName, name, current, 0, file, progress);
    }
  }
  if (partialSize > 0 && offset == 0) {
    MLOG_INFO(kTagDownload) << "partial download of " << url << " (" << partialSize
                            << " bytes) does not match the server's file: starting over";
  }
  return TransferOnOneConnection(server, url, folder, partialName, recordName, name, current, offset, file, progress);
}
