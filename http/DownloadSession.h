// The parts of one download call that its one-connection transfer and its transfer in
// segments share: the route's session and connection, a GET on it, and the failures.
// Internal to http/.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "http/DownloadResult.h"
#include "http/ProxyRoute.h"
#include "http/WinHttpHandle.h"

namespace download_detail {

// The session and connection of one call on its route, and the request target. Requests
// of several threads may share it (each with its own request handle).
struct Server {
  WinHttpHandle session;
  WinHttpHandle connection;
  std::wstring host;
  uint16_t port = 0;
  std::wstring object;
  bool secure = false;
  ProxyRoute route;
};

DownloadResult Failure(DownloadError type, DWORD error, uint64_t kept = 0);

// Sends a GET with `headers` (CR LF separated, may be empty) and waits for its answer; a
// proxy that still demands credentials is a failure (logged).
std::optional<DownloadResult> SendGet(const Server& server, const std::wstring& url, const std::wstring& headers,
                                      WinHttpHandle& get, DWORD& status);

// A missing or failing package answers with an error page: report the status itself (as
// the system error), not the MD5 mismatch the page would cause. Logged at Warn.
DownloadResult Refused(const std::wstring& url, DWORD status, uint64_t kept);

uint64_t MicrosecondsSince(std::chrono::steady_clock::time_point start);

}  // namespace download_detail
