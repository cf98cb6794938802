// The speed samples of one package transfer, KB/s, kept by the UI thread as the transfer's
// updates reach it. The updates, the transfer's start and its end arrive through one queue
// in the order the worker sent them, so the average taken at the end covers exactly that
// transfer. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ui {

class SpeedSamples {
 public:
  static constexpr size_t kMaxSamples = 3000;  // later samples of one transfer are dropped

  // A new transfer: the previous one's samples go.
  void StartDownload() { samples_.clear(); }
  // Keeps `speed` while there is room.
  void Add(uint32_t speed);
  // The mean of the samples, 0 without samples.
  uint32_t Average() const;
  size_t Count() const { return samples_.size(); }
  const std::vector<uint32_t>& Values() const { return samples_; }

 private:
  std::vector<uint32_t> samples_;
};

}  // namespace ui
