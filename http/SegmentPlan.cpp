/*
 * Plans a segmented download: how many connections to use, whether to split at all, the first even
 * split, and how work is handed out as connections free up. TakeWork first gives out unassigned
 * segments with bytes left. Failing that, it splits the assigned segment whose split yields the
 * most bytes and appends the new part.
 */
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
    // The last segment takes the remainder: length 10 with n 3 gives 0-3, 3-6 and 6-10.
    const uint64_t end = i + 1 == n ? length : begin + length / n;
    segments.push_back(Segment{begin, end, 0});
    begin = end;
  }
  return segments;
}

std::optional<size_t> TakeWork(std::vector<Segment>& segments, std::vector<bool>& assigned,
                               std::vector<uint64_t>& requested) {
  // The parallel vectors grow with new entries marked unassigned and unrequested, so callers may
  // pass them empty.
  assigned.resize(segments.size(), false);
  requested.resize(segments.size(), 0);
  for (size_t i = 0; i < segments.size(); ++i) {
    if (!assigned[i] && segments[i].Left() > 0) {
      assigned[i] = true;
      return i;
    }
  }
  // Where each assigned segment could be split, and what the new segment would get.
  size_t best = segments.size();
  uint64_t bestSplit = 0, bestTaken = 0;
  for (size_t i = 0; i < segments.size(); ++i) {
    if (!assigned[i]) continue;
    const Segment& s = segments[i];
    // Splits at the midpoint of what is left, but never before requested[i] or Next. Begin 0, end
    // 1000, done 200 and requested 0 give Next 200, Left 800, split 600 and taken 400, provided
    // 200 and 400 both reach kMinimumSplit.
    const uint64_t split = std::max(s.Next() + s.Left() / 2, std::max(requested[i], s.Next()));
    // Both parts keep at least kMinimumSplit.
    const uint64_t taken = split < s.end && split - s.Next() >= kMinimumSplit ? s.end - split : 0;
    if (taken > bestTaken) best = i, bestSplit = split, bestTaken = taken;
  }
  if (best == segments.size() || bestTaken < kMinimumSplit) return std::nullopt;
  const Segment upper{bestSplit, segments[best].end, 0};
  segments[best].end = bestSplit;
  // Appended: the indexes connections hold stay valid (the record sorts them).
  segments.push_back(upper);
  assigned.push_back(true);
  requested.push_back(0);
  return segments.size() - 1;
}

bool RangeAnswerFits(std::wstring_view contentRange, uint64_t first, uint64_t last, uint64_t length) {
  const std::optional<ContentRange> range = ParseContentRange(contentRange);
  // A total of "*" fails, since the total must be present and equal to length.
  return range && range->first == first && range->last == last && range->total && *range->total == length;
}
