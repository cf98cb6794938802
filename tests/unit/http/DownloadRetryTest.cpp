#include "http/DownloadRetry.h"

#include <gtest/gtest.h>

namespace {

TEST(IsTransientDownloadFailure, OnlyFailuresAfterTheServerBeganToAnswer) {
  const struct {
    DownloadError type;
    uint32_t httpStatus;
    bool transient;
  } cases[] = {
      {DownloadError::kReceive, 0, true},    // reset or time-out before the headers
      {DownloadError::kQueryData, 0, true},  // reset in the body
      {DownloadError::kRead, 0, true},       // body cut short
      {DownloadError::kReceive, 404, false}, // an answer, and a final one
      {DownloadError::kReceive, 503, false},
      {DownloadError::kUrl, 0, false},
      {DownloadError::kOpen, 0, false},
      {DownloadError::kConnect, 0, false},
      {DownloadError::kOpenRequest, 0, false},
      {DownloadError::kSend, 0, false},      // refused connection, certificate
      {DownloadError::kNoBuffer, 0, false},
      {DownloadError::kFile, 0, false},      // the disk, not the network
  };
  for (const auto& c : cases) {
    DownloadResult result;
    result.errorType = c.type;
    result.httpStatus = c.httpStatus;
    EXPECT_EQ(IsTransientDownloadFailure(result), c.transient)
        << static_cast<int>(c.type) << " status " << c.httpStatus;
  }
  DownloadResult ok;
  ok.ok = true;
  EXPECT_FALSE(IsTransientDownloadFailure(ok));
}

TEST(RetryDelayMilliseconds, DoublesWithUpToAFifthMore) {
  const struct {
    int retry;
    uint32_t random;
    uint32_t delay;
  } cases[] = {
      {1, 0, 1000},          {1, 0x80000000u, 1100}, {1, 0xFFFFFFFFu, 1199},
      {2, 0, 2000},          {2, 0xFFFFFFFFu, 2399}, {3, 0, 4000},
      {3, 0x40000000u, 4200}, {3, 0xFFFFFFFFu, 4799},
      {0, 0, 1000},          {9, 0, 4000},  // out of range: clamped, never a shift past the schedule
  };
  for (const auto& c : cases) EXPECT_EQ(RetryDelayMilliseconds(c.retry, c.random), c.delay) << c.retry << " " << c.random;
}

}  // namespace
