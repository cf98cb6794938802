/*
 * Pure arithmetic behind the download client's progress reports, end-of-body decisions and
 * read-buffer sizing, with no I/O and no shared state.
 */
#include "http/TransferProgress.h"

#include <algorithm>

ProgressFigures ComputeProgress(uint64_t resumed, uint64_t received, uint64_t expected,
                                uint64_t elapsedMicroseconds) {
  uint64_t seconds = elapsedMicroseconds / 1000000;
  if (seconds == 0) seconds = 1;
  ProgressFigures figures;
  // 3 MiB received in 2.5 s counts as 2 s, so 3145728 / 2 / 1024 gives 1536 KBps.
  figures.speedKBps = static_cast<uint32_t>(received / seconds / 1024);
  if (expected != 0) figures.percent = static_cast<uint32_t>((resumed + received) * 100 / expected);
  return figures;
}

TransferStep NextTransferStep(uint64_t total, uint64_t expected, uint32_t available) {
  if (expected != 0 && total >= expected) return TransferStep::kComplete;
  if (available == 0) return expected == 0 ? TransferStep::kComplete : TransferStep::kBodyEnded;
  return TransferStep::kContinue;
}

bool IsSuccessStatus(uint32_t status) { return status >= 200 && status <= 299; }

uint32_t ReadBufferSize(uint32_t current, uint32_t available) {
  // 20000 announced bytes want 20001; 100 bytes want 101, which the max below raises to 8193.
  uint32_t wanted = available >= kMaxReadBuffer - 1 ? kMaxReadBuffer : available + 1;
  return std::max({current, kMinReadBuffer, wanted});
}
