// The speed samples of one package download, KB/s. The worker starts each download with
// StartDownload, adds each sample as the transfer reports it and averages them when it
// ends. The generation also tags the window's queued progress updates: one of the
// previous package that the UI thread reaches after the next download started is stale
// (IsCurrent is false) and is not shown. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace ui {

class SpeedSamples {
 public:
  static constexpr size_t kMaxSamples = 3000;  // later samples of one download are dropped

  // Worker: empties the samples; returns the new download's generation.
  uint32_t StartDownload();
  // Any thread: true when `generation` is the current download's.
  bool IsCurrent(uint32_t generation) const;
  // Worker: keeps `speed` when it belongs to the current download and there is room.
  void Add(uint32_t generation, uint32_t speed);
  // Worker: the mean of the samples, 0 without samples.
  uint32_t Average() const;
  size_t Count() const;
  std::vector<uint32_t> Values() const;

 private:
  mutable std::mutex lock_;
  uint32_t generation_ = 0;
  std::vector<uint32_t> samples_;
};

}  // namespace ui
