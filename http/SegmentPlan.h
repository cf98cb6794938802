// Splitting a large package's transfer over several connections: which transfers are
// split, into what, which part a connection takes next (work stealing), and the segments'
// progress kept in the side record so that a cut transfer resumes every segment. Pure: the
// download client makes the requests and writes the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/PartialDownload.h"

// A package at least this long whose server honours ranges is transferred in segments.
inline constexpr uint64_t kSegmentedMinimumLength = 32ull << 20;
inline constexpr uint32_t kDefaultSegmentCount = 4;
inline constexpr uint32_t kMaxSegmentCount = 8;
// A running segment is split only when each half keeps at least this much.
inline constexpr uint64_t kMinimumSplit = 1ull << 20;

// The number of connections from the configured value: absent or 0 means the default,
// more than the maximum means the maximum; 1 is one connection, as without segments.
uint32_t SegmentCount(std::optional<uint32_t> configured);

// Whether a transfer of `head` (the HEAD answer) with `count` connections is split: more
// than one connection, a length of at least kSegmentedMinimumLength, and a strong
// validator to send in If-Range (the segments must all be of one file).
bool ShouldSplit(const PartialRecord& head, uint32_t count);

// `count` segments of nearly equal length covering [0, length); fewer for a short file
// (each at least kMinimumSplit), at least one.
std::vector<Segment> PlanSegments(uint64_t length, uint32_t count);

// A connection asks for a segment's bytes in requests of at most this many, so that work
// can be taken from it without a byte asked for twice.
inline constexpr uint64_t kRequestSpan = 8ull << 20;

// Which segment a free connection takes: the first unassigned one with bytes left; else a
// new segment split off the assigned segment with the most left beyond what its request
// in flight already asks for (`requested`: the end of that request, per segment): at the
// middle of its rest, or at that end when further on, when both parts keep at least
// kMinimumSplit. The old segment then ends where the new one begins; the new one is
// appended, so the indexes of the others stay. `assigned` and `requested` have one entry
// per segment and grow with a split. nullopt: nothing left worth a connection.
std::optional<size_t> TakeWork(std::vector<Segment>& segments, std::vector<bool>& assigned,
                               std::vector<uint64_t>& requested);

// Whether a 206 answer to a segment's "Range: bytes=first-last" is for exactly that range
// of a file of `length` bytes.
bool RangeAnswerFits(std::wstring_view contentRange, uint64_t first, uint64_t last, uint64_t length);
