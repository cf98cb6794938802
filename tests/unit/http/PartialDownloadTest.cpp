/*
 * Tests the record kept beside a partly downloaded file and the decisions drawn from it.
 * FormatPartialRecord writes the record as line-based key=value text, and ParsePartialRecord reads
 * it back, refusing any text it cannot read exactly. ResumeSegments and ResumeOffset compare the
 * stored record and the partial file's size with what the server now reports, and decide whether
 * to continue and from where. IfRangeValidator picks the validator sent with the range request,
 * and ParseContentRange and JudgeRangeAnswer decide whether the server's answer may be appended to
 * the partial file. Every test below starts from kRecord.
 */
#include "http/PartialDownload.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The length is above 2^32, so any 32-bit truncation in formatting, parsing or offsets shows up. A
// strong ETag and a last-modified value are both present, so either validator can be tested by
// changing one field.
const PartialRecord kRecord{L"https://cdn.example/p/comp3.img?x=1", 5368709120ull, L"\"64f1-5e2\"",
                            L"Sat, 12 Dec 2026 10:00:00 GMT"};

TEST(PartialRecordText, RoundTripsAndRefusesWhatItCannotHold) {
  // These cases cover empty validators, the largest 64-bit length, '=' inside values (each must
  // come back whole), a non-ASCII URL character, and three segments given as start, end and done
  // count that tile the whole length.
  const PartialRecord cases[] = {
      kRecord,
      {L"http://h/a", 1, L"", L"Mon, 01 Jan 2024 00:00:00 GMT"},
      {L"http://h/a=b", 18446744073709551615ull, L"W/\"x=y\"", L""},
      {L"http://h/\x4e2d", 0, L"", L""},
      {L"http://h/big", 100, L"\"e\"", L"", {{0, 40, 40}, {40, 70, 3}, {70, 100, 0}}},
  };
  for (const PartialRecord& record : cases) {
    SCOPED_TRACE(testing::Message() << record.url);
    const std::wstring text = FormatPartialRecord(record);
    // Format signals refusal with an empty string, so this assert tells a refusal apart from a
    // round trip that reads back wrong.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(ParsePartialRecord(text), record);
  }
  // A line break inside any value would split a line of the record, so Format refuses the record
  // instead of writing text that would parse differently.
  EXPECT_EQ(FormatPartialRecord({L"http://h/a\r\nx", 5, L"\"e\"", L""}), L"");
  EXPECT_EQ(FormatPartialRecord({L"http://h/a", 5, L"\"e\"\n", L""}), L"");
}

// Each case breaks one rule of a valid text. The rules are: a known format line, every key exactly
// once, a plain decimal length that fits in 64 bits, no carriage return inside a value, and
// segments that tile [0, length) with no gap, overlap, empty segment or done count above the
// segment's size.
TEST(PartialRecordText, DamagedRecordsAreNotRead) {
  // The truncation cases cut real Format output. Cutting at "etag=" keeps the url and length lines
  // but loses the required etag and last-modified lines.
  const std::wstring good = FormatPartialRecord(kRecord);
  const struct {
    const char* why;
    std::wstring text;
  } cases[] = {
      {"empty", L""},
      {"cut inside the last line", good.substr(0, good.size() - 3)},
      {"cut after a line", good.substr(0, good.find(L"etag="))},
      {"another format", L"MirelPartial 2\nurl=u\nlength=1\netag=\nlast-modified=\n"},
      {"key twice", L"MirelPartial 1\nurl=u\nurl=v\nlength=1\netag=\nlast-modified=\n"},
      {"unknown key", L"MirelPartial 1\nurl=u\nlength=1\netag=\nlast-modified=\nsize=2\n"},
      {"line without =", L"MirelPartial 1\nurl=u\nlength=1\netag\nlast-modified=\n"},
      {"length with a sign", L"MirelPartial 1\nurl=u\nlength=+1\netag=\nlast-modified=\n"},
      {"length overflowing", L"MirelPartial 1\nurl=u\nlength=18446744073709551616\netag=\nlast-modified=\n"},
      {"length empty", L"MirelPartial 1\nurl=u\nlength=\netag=\nlast-modified=\n"},
      {"carriage return inside a value", L"MirelPartial 1\nurl=u\r2\nlength=1\netag=\nlast-modified=\n"},
      {"segments with a gap", L"MirelPartial 1\nurl=u\nlength=9\netag=\nlast-modified=\nsegments=0-4-0,5-9-0\n"},
      {"segments overlapping", L"MirelPartial 1\nurl=u\nlength=9\netag=\nlast-modified=\nsegments=0-5-0,4-9-0\n"},
      {"segments short of the length", L"MirelPartial 1\nurl=u\nlength=9\netag=\nlast-modified=\nsegments=0-8-0\n"},
      {"segments past the length", L"MirelPartial 1\nurl=u\nlength=9\netag=\nlast-modified=\nsegments=0-10-0\n"},
      {"more done than the segment", L"MirelPartial 1\nurl=u\nlength=9\netag=\nlast-modified=\nsegments=0-9-10\n"},
      {"an empty segment", L"MirelPartial 1\nurl=u\nlength=9\netag=\nlast-modified=\nsegments=0-0-0,0-9-0\n"},
      {"a trailing comma", L"MirelPartial 1\nurl=u\nlength=9\netag=\nlast-modified=\nsegments=0-9-0,\n"},
      {"segments empty", L"MirelPartial 1\nurl=u\nlength=9\netag=\nlast-modified=\nsegments=\n"},
      {"a field missing", L"MirelPartial 1\nurl=u\nlength=9\netag=\nlast-modified=\nsegments=0-9\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParsePartialRecord(c.text), std::nullopt) << c.why;
  // Line ends written by a Windows editor are fine.
  EXPECT_EQ(ParsePartialRecord(L"MirelPartial 1\r\nurl=u\r\nlength=7\r\netag=\"e\"\r\nlast-modified=\r\n"),
            (PartialRecord{L"u", 7, L"\"e\"", L""}));
}

// Segments are written sorted by start offset, whatever order the record holds them in, so a
// parsed record always lists them in file order.
TEST(PartialRecordText, SegmentsAreWrittenInFileOrder) {
  PartialRecord record{L"u", 9, L"\"e\"", L"", {{0, 3, 1}, {6, 9, 2}, {3, 6, 0}}};  // split in this order
  const std::optional<PartialRecord> read = ParsePartialRecord(FormatPartialRecord(record));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->segments, (std::vector<Segment>{{0, 3, 1}, {3, 6, 0}, {6, 9, 2}}));
}

// Segments are resumed only when a record with segments exists, the validators still match, a
// strong validator is present now, and the partial file was already sized to the full length.
TEST(ResumeSegments, ContinuesEverySegmentOfTheSameUnchangedPackage) {
  // The split at 3000000000 lies beyond 2^31, so the segment bounds must survive as 64-bit values.
  const std::vector<Segment> segments{{0, 3000000000ull, 7}, {3000000000ull, 5368709120ull, 9}};
  PartialRecord stored = kRecord;
  stored.segments = segments;
  PartialRecord otherDate = kRecord;
  otherDate.lastModified = L"Sun, 13 Dec 2026 10:00:00 GMT";
  PartialRecord weakOnly = kRecord;
  weakOnly.etag = L"W/\"x\"";
  weakOnly.lastModified = L"";
  PartialRecord storedWeak = weakOnly;
  storedWeak.segments = segments;
  // A copy of kRecord with no segments stands for a one-connection download, which ResumeSegments
  // must not treat as segmented.
  PartialRecord oneConnection = kRecord;
  const struct {
    const char* what;
    std::optional<PartialRecord> stored;
    uint64_t partialSize;
    PartialRecord current;
    bool resumed;
  } cases[] = {
      {"same file, pre-sized partial", stored, kRecord.length, kRecord, true},
      {"no record", std::nullopt, kRecord.length, kRecord, false},
      {"a one-connection record", oneConnection, kRecord.length, kRecord, false},
      {"validator changed", stored, kRecord.length, otherDate, false},
      {"partial file not pre-sized", stored, kRecord.length - 1, kRecord, false},
      {"no strong validator now", storedWeak, kRecord.length, weakOnly, false},
  };
  for (const auto& c : cases) {
    const auto got = ResumeSegments(c.stored, c.partialSize, c.current);
    EXPECT_EQ(got.has_value(), c.resumed) << c.what;
    // The segments are compared only when a resume was expected, so a wrong refusal is reported
    // once, by the has_value check.
    if (got && c.resumed) {
      EXPECT_EQ(*got, segments) << c.what;
    }
  }
  // A segmented record is never continued as one connection's prefix.
  EXPECT_EQ(ResumeOffset(stored, 1000, kRecord), 0u);
}

// ResumeOffset returns the partial file's size only when 0 < size < length and URL, length, ETag
// and date all match. A strong ETag or a date must also be present. Any other case returns 0,
// meaning start again.
TEST(ResumeOffset, ContinuesOnlyTheSameUnchangedPackage) {
  // Each case changes one field of a copy of kRecord, so it fails for that single reason.
  auto with = [](auto change) {
    PartialRecord r = kRecord;
    change(r);
    return r;
  };
  const uint64_t n = 1000000;
  const struct {
    const char* why;
    std::optional<PartialRecord> stored;
    uint64_t partialSize;
    PartialRecord current;
    uint64_t offset;
  } cases[] = {
      {"same package", kRecord, n, kRecord, n},
      {"no record", std::nullopt, n, kRecord, 0},
      {"empty partial file", kRecord, 0, kRecord, 0},
      {"partial as long as the package", kRecord, kRecord.length, kRecord, 0},
      {"partial longer than the package", kRecord, kRecord.length + 1, kRecord, 0},
      {"one byte short", kRecord, kRecord.length - 1, kRecord, kRecord.length - 1},
      {"other URL", kRecord, n, with([](PartialRecord& r) { r.url += L"&y=2"; }), 0},
      {"other length", kRecord, n, with([](PartialRecord& r) { r.length += 1; }), 0},
      {"new ETag", kRecord, n, with([](PartialRecord& r) { r.etag = L"\"64f1-5e3\""; }), 0},
      {"new date", kRecord, n, with([](PartialRecord& r) { r.lastModified = L"Sun, 13 Dec 2026 10:00:00 GMT"; }), 0},
      {"ETag gone", kRecord, n, with([](PartialRecord& r) { r.etag.clear(); }), 0},
      {"length unknown", with([](PartialRecord& r) { r.length = 0; }), n, with([](PartialRecord& r) { r.length = 0; }),
       0},
      {"no validator at all", with([](PartialRecord& r) { r.etag.clear(), r.lastModified.clear(); }), n,
       with([](PartialRecord& r) { r.etag.clear(), r.lastModified.clear(); }), 0},
      {"date alone", with([](PartialRecord& r) { r.etag.clear(); }), n, with([](PartialRecord& r) { r.etag.clear(); }),
       n},
      {"weak ETag with a date", with([](PartialRecord& r) { r.etag = L"W/\"1\""; }), n,
       with([](PartialRecord& r) { r.etag = L"W/\"1\""; }), n},
      {"weak ETag alone", with([](PartialRecord& r) { r.etag = L"W/\"1\"", r.lastModified.clear(); }), n,
       with([](PartialRecord& r) { r.etag = L"W/\"1\"", r.lastModified.clear(); }), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ResumeOffset(c.stored, c.partialSize, c.current), c.offset) << c.why;
}

// A strong ETag is preferred. An ETag with the weak prefix, in either letter case, is skipped for
// the date, and with no date the result is empty.
TEST(IfRangeValidator, StrongEtagFirstThenTheDate) {
  EXPECT_EQ(IfRangeValidator(kRecord), L"\"64f1-5e2\"");
  EXPECT_EQ(IfRangeValidator({L"u", 1, L"W/\"1\"", L"date"}), L"date");
  EXPECT_EQ(IfRangeValidator({L"u", 1, L"", L"date"}), L"date");
  EXPECT_EQ(IfRangeValidator({L"u", 1, L"w/\"1\"", L""}), L"");
}

// The accepted form is "bytes first-last/total", with "*" for an unknown total, after trimming
// outer whitespace and line breaks. It is refused when first > last, last >= total, the total is
// missing, a sign, inner space or trailing junk appears, or a number exceeds 64 bits.
TEST(ParseContentRange, ReadsTheRangeAndTotal) {
  const struct {
    const wchar_t* text;
    std::optional<ContentRange> range;
  } cases[] = {
      {L"bytes 100-999/1000", ContentRange{100, 999, 1000}},
      {L" bytes 0-0/1 \r\n", ContentRange{0, 0, 1}},
      {L"bytes 5-9/*", ContentRange{5, 9, std::nullopt}},
      {L"bytes 4294967296-5368709119/5368709120", ContentRange{4294967296ull, 5368709119ull, 5368709120ull}},
      {L"", std::nullopt},
      {L"bytes */1000", std::nullopt},  // the form of a 416 answer
      {L"items 1-2/3", std::nullopt},
      {L"bytes 10-5/100", std::nullopt},
      {L"bytes 1-100/100", std::nullopt},  // ends past the total
      {L"bytes 1-2", std::nullopt},
      {L"bytes -1-2/3", std::nullopt},
      {L"bytes 1 -2/3", std::nullopt},
      {L"bytes 1-2/3x", std::nullopt},
      {L"bytes 99999999999999999999-1/2", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text);
    const auto range = ParseContentRange(c.text);
    ASSERT_EQ(range.has_value(), c.range.has_value());
    // ASSERT_EQ above already ensured both optionals agree, so skipping here avoids dereferencing
    // an empty expected range.
    if (!range) continue;
    EXPECT_EQ(range->first, c.range->first);
    EXPECT_EQ(range->last, c.range->last);
    EXPECT_EQ(range->total, c.range->total);
  }
}

// Here offset 100 of a 1000-byte package needs exactly "bytes 100-999". Only a 206 naming that
// range, with total 1000 or "*", is appended. For example "100-499" covers just 400 of the 900
// missing bytes, so it becomes a fresh GET. A 200 restarts from the body it carries, and a 416
// asks again fresh. Any other status refuses.
TEST(JudgeRangeAnswer, AppendsOnlyTheExactRest) {
  const struct {
    uint64_t offset, length;
    uint32_t status;
    const wchar_t* contentRange;
    RangeAnswer answer;
  } cases[] = {
      {100, 1000, 206, L"bytes 100-999/1000", RangeAnswer::kAppend},
      {100, 1000, 206, L"bytes 100-999/*", RangeAnswer::kAppend},
      {100, 1000, 206, L"bytes 0-999/1000", RangeAnswer::kFreshGet},    // starts elsewhere
      {100, 1000, 206, L"bytes 101-999/1000", RangeAnswer::kFreshGet},
      {100, 1000, 206, L"bytes 100-499/1000", RangeAnswer::kFreshGet},  // not the whole rest
      {100, 1000, 206, L"bytes 100-1099/1100", RangeAnswer::kFreshGet}, // the file grew
      {100, 1000, 206, L"", RangeAnswer::kFreshGet},
      {100, 1000, 206, L"bytes 100-999/1000, 0-1/1000", RangeAnswer::kFreshGet},
      {100, 1000, 200, L"", RangeAnswer::kStartOver},                   // range ignored or validator changed
      {100, 1000, 200, L"bytes 100-999/1000", RangeAnswer::kStartOver},
      {100, 1000, 416, L"bytes */1000", RangeAnswer::kFreshGet},
      {100, 1000, 404, L"", RangeAnswer::kRefused},
      {100, 1000, 503, L"", RangeAnswer::kRefused},
      {100, 1000, 304, L"", RangeAnswer::kRefused},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JudgeRangeAnswer(c.offset, c.length, c.status, c.contentRange), c.answer)
        << c.status << " " << c.contentRange;
  }
}

}  // namespace
