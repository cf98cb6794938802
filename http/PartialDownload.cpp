/*
 * Writes and reads the side record of a partial download as key=value lines. It also decides, from
 * the stored record, the partial file's size and the server's current answer, whether a transfer
 * continues at an offset, continues its segments, or starts over. ResumeOffset and ResumeSegments
 * exclude each other: the first refuses any record with segments and the second requires them.
 * JudgeRangeAnswer then classifies the answer to the ranged GET through ParseContentRange.
 */
#include "http/PartialDownload.h"

#include <algorithm>
#include <array>

#include "http/ResponseFields.h"
#include "http/TransferProgress.h"

namespace {

constexpr std::wstring_view kRecordHeader = L"MirelPartial 1";
// Each key's index is the slot ParsePartialRecord fills, so url, length, etag and last-modified
// are read back by positions 0 to 3.
constexpr std::array<std::wstring_view, 5> kKeys = {L"url", L"length", L"etag", L"last-modified", L"segments"};
constexpr size_t kSegmentsKey = 4;  // the one key a record may lack

bool HasLineBreak(std::wstring_view value) { return value.find_first_of(L"\r\n") != std::wstring_view::npos; }

bool IsWeakEtag(std::wstring_view etag) { return etag.size() >= 2 && (etag[0] == L'W' || etag[0] == L'w') && etag[1] == L'/'; }

std::wstring_view Trim(std::wstring_view text) {
  size_t begin = text.find_first_not_of(L" \t\r\n");
  if (begin == std::wstring_view::npos) return {};
  size_t end = text.find_last_not_of(L" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

// Digits only: no sign, no blank, no overflow.
std::optional<uint64_t> Digits(std::wstring_view text) {
  // ParseContentLengthText tolerates surrounding blanks, so the digit check runs first to reject "
  // 12" or "+5"; the call then adds only the overflow check, so twenty-one nines give nothing.
  if (text.empty() || text.find_first_not_of(L"0123456789") != std::wstring_view::npos) return std::nullopt;
  return ParseContentLengthText(text);
}

// In file order, whatever order they were split in.
std::wstring FormatSegments(std::vector<Segment> segments) {
  // The parameter is a copy, so sorting leaves the caller's record unchanged; segments split later
  // are appended out of order, and ParseSegments accepts them only sorted by begin.
  std::sort(segments.begin(), segments.end(), [](const Segment& a, const Segment& b) { return a.begin < b.begin; });
  std::wstring text;
  for (const Segment& s : segments) {
    if (!text.empty()) text += L',';
    text += std::to_wstring(s.begin) + L'-' + std::to_wstring(s.end) + L'-' + std::to_wstring(s.done);
  }
  return text;
}

// "begin-end-done,..." covering [0, length) in order, each done within its segment.
std::optional<std::vector<Segment>> ParseSegments(std::wstring_view text, uint64_t length) {
  std::vector<Segment> segments;
  uint64_t covered = 0;
  while (!text.empty()) {
    const size_t comma = text.find(L',');
    const std::wstring_view item = text.substr(0, comma);
    text = comma == std::wstring_view::npos ? std::wstring_view() : text.substr(comma + 1);
    if (comma != std::wstring_view::npos && text.empty()) return std::nullopt;  // a trailing comma
    const size_t first = item.find(L'-');
    const size_t second = first == std::wstring_view::npos ? first : item.find(L'-', first + 1);
    if (second == std::wstring_view::npos) return std::nullopt;
    const auto begin = Digits(item.substr(0, first));
    const auto end = Digits(item.substr(first + 1, second - first - 1));
    const auto done = Digits(item.substr(second + 1));
    // For length 10, "0-5-2,5-10-0" passes because 0 and 5 chain and each done fits its segment;
    // "0-5-6" fails because 6 > 5, and "0-0-0" fails because end must exceed begin.
    if (!begin || !end || !done || *begin != covered || *end <= *begin || *end > length || *done > *end - *begin)
      return std::nullopt;
    segments.push_back(Segment{*begin, *end, *done});
    covered = *end;
  }
  if (segments.empty() || covered != length) return std::nullopt;
  return segments;
}

}  // namespace

bool SameFile(const PartialRecord& a, const PartialRecord& b) {
  // Segments are left out, so a stored record with progress can still match the server's current
  // answer.
  return a.url == b.url && a.length == b.length && a.etag == b.etag && a.lastModified == b.lastModified;
}

std::wstring FormatPartialRecord(const PartialRecord& record) {
  if (HasLineBreak(record.url) || HasLineBreak(record.etag) || HasLineBreak(record.lastModified)) return {};
  std::wstring text(kRecordHeader);
  text += L"\nurl=" + record.url;
  text += L"\nlength=" + std::to_wstring(record.length);
  text += L"\netag=" + record.etag;
  text += L"\nlast-modified=" + record.lastModified;
  if (!record.segments.empty()) text += L"\nsegments=" + FormatSegments(record.segments);
  text += L"\n";
  return text;
}

std::optional<PartialRecord> ParsePartialRecord(std::wstring_view text) {
  std::array<std::optional<std::wstring_view>, kKeys.size()> values;
  bool first = true;
  while (!text.empty()) {
    const size_t end = text.find(L'\n');
    // The last line must also end in LF, so a file cut mid-line is rejected; text with no lines
    // leaves every slot empty and fails below.
    if (end == std::wstring_view::npos) return std::nullopt;  // cut off inside a line
    std::wstring_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (!line.empty() && line.back() == L'\r') line.remove_suffix(1);
    if (HasLineBreak(line)) return std::nullopt;  // no value the record could have written
    if (first) {
      if (line != kRecordHeader) return std::nullopt;
      first = false;
      continue;
    }
    const size_t equals = line.find(L'=');
    if (equals == std::wstring_view::npos) return std::nullopt;
    const std::wstring_view key = line.substr(0, equals);
    size_t index = 0;
    while (index < kKeys.size() && kKeys[index] != key) ++index;
    if (index == kKeys.size() || values[index]) return std::nullopt;
    values[index] = line.substr(equals + 1);
  }
  for (size_t i = 0; i < values.size(); ++i)
    if (!values[i] && i != kSegmentsKey) return std::nullopt;
  const std::optional<uint64_t> length = Digits(*values[1]);
  if (!length) return std::nullopt;
  PartialRecord record{std::wstring(*values[0]), *length, std::wstring(*values[2]), std::wstring(*values[3]), {}};
  if (values[kSegmentsKey]) {
    // A segments line that is present but empty is rejected here, since ParseSegments needs at
    // least one segment; FormatPartialRecord never writes it empty.
    auto segments = ParseSegments(*values[kSegmentsKey], *length);
    if (!segments) return std::nullopt;
    record.segments = std::move(*segments);
  }
  return record;
}

std::wstring IfRangeValidator(const PartialRecord& record) {
  if (!record.etag.empty() && !IsWeakEtag(record.etag)) return record.etag;
  return record.lastModified;
}

uint64_t ResumeOffset(const std::optional<PartialRecord>& stored, uint64_t partialSize,
                      const PartialRecord& current) {
  // With current.length 1000, partialSize 400 resumes at 400, while 0, 1000 or 1200 give 0, as
  // does an unknown length of 0.
  if (!stored || current.length == 0 || partialSize == 0 || partialSize >= current.length) return 0;
  if (IfRangeValidator(current).empty()) return 0;
  // A record with segments belongs to a file made full-length from the start, so its size says
  // nothing about how many bytes arrived.
  if (!SameFile(*stored, current) || !stored->segments.empty()) return 0;
  return partialSize;
}

std::optional<std::vector<Segment>> ResumeSegments(const std::optional<PartialRecord>& stored, uint64_t partialSize,
                                                   const PartialRecord& current) {
  if (!stored || stored->segments.empty() || current.length == 0 || partialSize != current.length) return std::nullopt;
  if (IfRangeValidator(current).empty() || !SameFile(*stored, current)) return std::nullopt;
  return stored->segments;
}

std::optional<ContentRange> ParseContentRange(std::wstring_view text) {
  text = Trim(text);
  constexpr std::wstring_view kUnit = L"bytes ";
  if (text.substr(0, kUnit.size()) != kUnit) return std::nullopt;
  text.remove_prefix(kUnit.size());
  const size_t dash = text.find(L'-');
  const size_t slash = text.find(L'/');
  if (dash == std::wstring_view::npos || slash == std::wstring_view::npos || slash < dash) return std::nullopt;
  const auto first = Digits(text.substr(0, dash));
  const auto last = Digits(text.substr(dash + 1, slash - dash - 1));
  if (!first || !last || *last < *first) return std::nullopt;
  ContentRange range{*first, *last, std::nullopt};
  const std::wstring_view total = text.substr(slash + 1);
  if (total != L"*") {
    range.total = Digits(total);
    if (!range.total || *range.total <= *last) return std::nullopt;
  }
  return range;
}

RangeAnswer JudgeRangeAnswer(uint64_t offset, uint64_t length, uint32_t status, std::wstring_view contentRange) {
  if (status == 206) {
    const std::optional<ContentRange> range = ParseContentRange(contentRange);
    if (!range || range->first != offset) return RangeAnswer::kFreshGet;
    if (length != 0 && ((range->total && *range->total != length) || range->last + 1 != length))
      return RangeAnswer::kFreshGet;
    return RangeAnswer::kAppend;
  }
  if (status == 416) return RangeAnswer::kFreshGet;
  // A plain 2xx such as 200 ignored the Range header and carries the whole body from the start.
  if (IsSuccessStatus(status)) return RangeAnswer::kStartOver;
  return RangeAnswer::kRefused;
}
