#include "ui/SpeedSamples.h"

#include <numeric>

namespace ui {

uint32_t SpeedSamples::StartDownload() {
  std::lock_guard<std::mutex> lock(lock_);
  samples_.clear();
  return ++generation_;
}

bool SpeedSamples::IsCurrent(uint32_t generation) const {
  std::lock_guard<std::mutex> lock(lock_);
  return generation == generation_;
}

void SpeedSamples::Add(uint32_t generation, uint32_t speed) {
  std::lock_guard<std::mutex> lock(lock_);
  if (generation != generation_ || samples_.size() >= kMaxSamples) return;
  samples_.push_back(speed);
}

uint32_t SpeedSamples::Average() const {
  std::lock_guard<std::mutex> lock(lock_);
  if (samples_.empty()) return 0;
  const uint64_t sum = std::accumulate(samples_.begin(), samples_.end(), uint64_t(0));
  return static_cast<uint32_t>(sum / samples_.size());
}

size_t SpeedSamples::Count() const {
  std::lock_guard<std::mutex> lock(lock_);
  return samples_.size();
}

std::vector<uint32_t> SpeedSamples::Values() const {
  std::lock_guard<std::mutex> lock(lock_);
  return samples_;
}

}  // namespace ui
