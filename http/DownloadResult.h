// Outcome of one DownloadFile call.
#pragma once

#include <cstdint>
#include <functional>

// Where a download failed. Each value is the install error code the install run ends with
// for that failure (mapped, with the names of the run's codes, by InstallErrorOf in
// component/InstallError.h), so the numbers are also what the run logs and reports.
enum class DownloadError : int32_t {
  kNone = 0,
  kUrl = 4,           // the URL does not match the URL pattern
  kOpen = 5,          // WinHttpOpen
  kConnect = 6,       // WinHttpConnect
  kOpenRequest = 7,   // WinHttpOpenRequest for the GET
  kSend = 8,          // WinHttpSendRequest for the GET
  kReceive = 9,       // WinHttpReceiveResponse for the GET
  kQueryData = 11,    // WinHttpQueryDataAvailable
  kRead = 12,         // WinHttpReadData, or a body that ends before the announced size
  kNoBuffer = 13,     // no read buffer
  kFile = 18,         // creating or writing the target file
};

struct DownloadResult {
  bool ok = false;
  DownloadError errorType = DownloadError::kNone;
  uint32_t systemError = 0;  // GetLastError right after the failing call; 0 on success
  uint32_t httpStatus = 0;   // the refused answer's status when that was the failure
  uint64_t bytesKept = 0;    // bytes of the package on disk after a failure, to continue from
};

// (percent, average speed in KB/s) of a transfer; percent stays 0 when the size is unknown.
using DownloadProgress = std::function<void(uint32_t percent, uint32_t speedKBps)>;
