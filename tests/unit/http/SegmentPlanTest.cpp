// Which transfers go in segments, how they are split, and which part a free connection
// takes next.
#include "http/SegmentPlan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

constexpr uint64_t kMiB = 1ull << 20;

TEST(SegmentPlan, TheConfiguredCountIsClamped) {
  const struct {
    std::optional<uint32_t> configured;
    uint32_t count;
  } cases[] = {{std::nullopt, 4}, {0, 4}, {1, 1}, {3, 3}, {8, 8}, {9, 8}, {4000000000u, 8}};
  for (const auto& c : cases) EXPECT_EQ(SegmentCount(c.configured), c.count) << c.configured.value_or(12345);
}

TEST(SegmentPlan, OnlyLargePackagesOfAStrongValidatorAreSplit) {
  const struct {
    const char* what;
    PartialRecord head;
    uint32_t count;
    bool split;
  } cases[] = {
      {"large, strong ETag", {L"u", 32 * kMiB, L"\"e\"", L""}, 4, true},
      {"large, date only", {L"u", 256 * kMiB, L"", L"Sat, 12 Dec 2026 10:00:00 GMT"}, 4, true},
      {"one connection configured", {L"u", 256 * kMiB, L"\"e\"", L""}, 1, false},
      {"just below the threshold", {L"u", 32 * kMiB - 1, L"\"e\"", L""}, 4, false},
      {"no validator", {L"u", 256 * kMiB, L"", L""}, 4, false},
      {"weak ETag only", {L"u", 256 * kMiB, L"W/\"e\"", L""}, 4, false},
      {"length unknown", {L"u", 0, L"\"e\"", L""}, 4, false},
  };
  for (const auto& c : cases) EXPECT_EQ(ShouldSplit(c.head, c.count), c.split) << c.what;
}

TEST(SegmentPlan, SegmentsCoverTheFileInNearlyEqualParts) {
  EXPECT_EQ(PlanSegments(256 * kMiB, 4), (std::vector<Segment>{{0, 64 * kMiB, 0},
                                                                {64 * kMiB, 128 * kMiB, 0},
                                                                {128 * kMiB, 192 * kMiB, 0},
                                                                {192 * kMiB, 256 * kMiB, 0}}));
  EXPECT_EQ(PlanSegments(10, 3), (std::vector<Segment>{{0, 10, 0}}));  // below 1 MiB a part
  EXPECT_EQ(PlanSegments(3 * kMiB + 1, 8).size(), 3u);
  const std::vector<Segment> odd = PlanSegments(100 * kMiB + 3, 3);
  ASSERT_EQ(odd.size(), 3u);
  EXPECT_EQ(odd.back().end, 100 * kMiB + 3);
  for (size_t i = 1; i < odd.size(); ++i) EXPECT_EQ(odd[i].begin, odd[i - 1].end);
}

TEST(SegmentPlan, AFreeConnectionTakesAnIdleSegmentThenSplitsTheLargestRest) {
  std::vector<Segment> segments = PlanSegments(64 * kMiB, 4);  // 16 MiB each
  std::vector<bool> assigned;
  std::vector<uint64_t> requested;
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(TakeWork(segments, assigned, requested), std::optional<size_t>(i));

  // The first finished; the third has the most left: its rest is halved.
  segments[0].done = 16 * kMiB;
  assigned[0] = false;
  segments[1].done = 10 * kMiB;
  segments[2].done = 2 * kMiB;
  segments[3].done = 12 * kMiB;
  EXPECT_EQ(TakeWork(segments, assigned, requested), std::optional<size_t>(4));
  EXPECT_EQ(segments[2], (Segment{32 * kMiB, 41 * kMiB, 2 * kMiB}));
  EXPECT_EQ(segments[4], (Segment{41 * kMiB, 48 * kMiB, 0}));
  EXPECT_TRUE(assigned[4]);

  // An idle segment with bytes left (its connection failed before any byte) comes first.
  assigned[1] = false;
  EXPECT_EQ(TakeWork(segments, assigned, requested), std::optional<size_t>(1));

  // Never below 1 MiB for the new segment: with less than 2 MiB left anywhere, nothing.
  for (Segment& s : segments) s.done = s.end - s.begin - (2 * kMiB - 1);
  assigned.assign(segments.size(), true);
  EXPECT_EQ(TakeWork(segments, assigned, requested), std::nullopt);

  // Whatever the splits, the segments still cover the file once.
  std::sort(segments.begin(), segments.end(), [](const Segment& a, const Segment& b) { return a.begin < b.begin; });
  uint64_t covered = 0;
  for (const Segment& s : segments) {
    EXPECT_EQ(s.begin, covered);
    covered = s.end;
  }
  EXPECT_EQ(covered, 64 * kMiB);
}

TEST(SegmentPlan, WorkIsNeverTakenFromARequestInFlight) {
  std::vector<Segment> segments{{0, 32 * kMiB, 2 * kMiB}, {32 * kMiB, 64 * kMiB, 30 * kMiB}};
  std::vector<bool> assigned{true, true};
  // The first asks for up to 20 MiB: the split falls there, not at the middle (17 MiB).
  std::vector<uint64_t> requested{20 * kMiB, 64 * kMiB};
  EXPECT_EQ(TakeWork(segments, assigned, requested), std::optional<size_t>(2));
  EXPECT_EQ(segments[0], (Segment{0, 20 * kMiB, 2 * kMiB}));
  EXPECT_EQ(segments[2], (Segment{20 * kMiB, 32 * kMiB, 0}));
  // Everything left is asked for already: nothing to take.
  requested = {20 * kMiB, 64 * kMiB, 32 * kMiB};
  EXPECT_EQ(TakeWork(segments, assigned, requested), std::nullopt);
}

TEST(SegmentPlan, ARangeAnswerMustBeExactlyTheSegment) {
  const struct {
    const wchar_t* contentRange;
    bool fits;
  } cases[] = {
      {L"bytes 100-199/1000", true},
      {L"bytes 100-999/1000", false},  // the rest of the file: more than asked
      {L"bytes 0-199/1000", false},
      {L"bytes 100-199/*", false},
      {L"bytes 100-199/2000", false},  // another file
      {L"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(RangeAnswerFits(c.contentRange, 100, 199, 1000), c.fits) << c.contentRange;
}

}  // namespace
