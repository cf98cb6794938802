#include "http/DownloadRetry.h"

bool IsTransientDownloadFailure(const DownloadResult& result) {
  if (result.ok || result.httpStatus != 0) return false;
  switch (result.errorType) {
    case DownloadError::kReceive:    // the answer's headers never came
    case DownloadError::kQueryData:  // WinHTTP reports a reset body at either read call
    case DownloadError::kRead:
      return true;
    default:
      return false;
  }
}

uint32_t RetryDelayMilliseconds(int retry, uint32_t random) {
  if (retry < 1) retry = 1;
  if (retry > kDownloadRetries) retry = kDownloadRetries;
  const uint64_t base = 1000ull << (retry - 1);
  const uint64_t jitter = base * 20 / 100 * random / 0x100000000ull;
  return static_cast<uint32_t>(base + jitter);
}
