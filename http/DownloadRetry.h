// When a failed package transfer is tried again within the same run, and how long to wait
// first. Pure: the caller sleeps and draws the random number.
#pragma once

#include <cstdint>

#include "http/DownloadResult.h"

// Attempts after the first one.
inline constexpr int kDownloadRetries = 3;

// A failure once the server was reached and had begun to answer (a cut or reset
// connection, a read that timed out) may pass; a bad URL, a refused connection, a
// certificate, an HTTP error status or the disk will not.
bool IsTransientDownloadFailure(const DownloadResult& result);

// Milliseconds before retry number `retry` (1 to kDownloadRetries): 1, 2 and 4 seconds,
// each with up to 20 % more chosen by `random` (uniform over 32 bits).
uint32_t RetryDelayMilliseconds(int retry, uint32_t random);
