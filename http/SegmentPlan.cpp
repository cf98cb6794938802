#include "http/SegmentPlan.h"

#include <algorithm>

uint32_t SegmentCount(std::optional<uint32_t> configured) {
  if (!configured || *configured == 0) return kDefaultSegmentCount;
  return std::min(*configured, kMaxSegmentCount);
}

bool ShouldSplit(const PartialRecord& head, uint32_t count) {
  return count > 1 && head.length >= kSegmentedMinimumLength && !IfRangeValidator(head).empty();
}

std::vector<Segment> PlanSegments(uint64_t length, uint32_t count) {
  const uint64_t most = std::max<uint64_t>(1, length / kMinimumSplit);
  const uint64_t n = std::max<uint64_t>(1, std::min<uint64_t>(count, most));
  std::vector<Segment> segments;
  uint64_t begin = 0;
  for (uint64_t i = 0; i < n; ++i) {
    const uint64_t end = i + 1 == n ? length : begin + length / n;
    segments.push_back(Segment{begin, end, 0});
    begin = end;
  }
  return segments;
}

std::optional<size_t> TakeWork(std::vector<Segment>& segments, std::vector<bool>& assigned) {
  assigned.resize(segments.size(), false);
  for (size_t i = 0; i < segments.size(); ++i) {
    if (!assigned[i] && segments[i].Left() > 0) {
      assigned[i] = true;
      return i;
    }
  }
  size_t largest = segments.size();
  for (size_t i = 0; i < segments.size(); ++i)
    if (assigned[i] && (largest == segments.size() || segments[i].Left() > segments[largest].Left())) largest = i;
  if (largest == segments.size() || segments[largest].Left() < 2 * kMinimumSplit) return std::nullopt;
  Segment& victim = segments[largest];
  const uint64_t middle = victim.Next() + victim.Left() / 2;
  const Segment upper{middle, victim.end, 0};
  victim.end = middle;
  // Appended: the indexes connections hold stay valid (the record sorts them).
  segments.push_back(upper);
  assigned.push_back(true);
  return segments.size() - 1;
}

bool RangeAnswerFits(std::wstring_view contentRange, uint64_t first, uint64_t last, uint64_t length) {
  const std::optional<ContentRange> range = ParseContentRange(contentRange);
  return range && range->first == first && range->last == last && range->total && *range->total == length;
}
