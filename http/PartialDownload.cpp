#include "http/PartialDownload.h"

#include <array>

#include "http/ResponseFields.h"
#include "http/TransferProgress.h"

namespace {

constexpr std::wstring_view kRecordHeader = L"MirelPartial 1";
constexpr std::array<std::wstring_view, 4> kKeys = {L"url", L"length", L"etag", L"last-modified"};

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
  if (text.empty() || text.find_first_not_of(L"0123456789") != std::wstring_view::npos) return std::nullopt;
  return ParseContentLengthText(text);
}

}  // namespace

std::wstring FormatPartialRecord(const PartialRecord& record) {
  if (HasLineBreak(record.url) || HasLineBreak(record.etag) || HasLineBreak(record.lastModified)) return {};
  std::wstring text(kRecordHeader);
  text += L"\nurl=" + record.url;
  text += L"\nlength=" + std::to_wstring(record.length);
  text += L"\netag=" + record.etag;
  text += L"\nlast-modified=" + record.lastModified;
  text += L"\n";
  return text;
}

std::optional<PartialRecord> ParsePartialRecord(std::wstring_view text) {
  std::array<std::optional<std::wstring_view>, kKeys.size()> values;
  bool first = true;
  while (!text.empty()) {
    const size_t end = text.find(L'\n');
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
  for (const auto& value : values)
    if (!value) return std::nullopt;
  const std::optional<uint64_t> length = Digits(*values[1]);
  if (!length) return std::nullopt;
  return PartialRecord{std::wstring(*values[0]), *length, std::wstring(*values[2]), std::wstring(*values[3])};
}

std::wstring IfRangeValidator(const PartialRecord& record) {
  if (!record.etag.empty() && !IsWeakEtag(record.etag)) return record.etag;
  return record.lastModified;
}

uint64_t ResumeOffset(const std::optional<PartialRecord>& stored, uint64_t partialSize,
                      const PartialRecord& current) {
  if (!stored || current.length == 0 || partialSize == 0 || partialSize >= current.length) return 0;
  if (IfRangeValidator(current).empty()) return 0;
  if (*stored != current) return 0;
  return partialSize;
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
  if (IsSuccessStatus(status)) return RangeAnswer::kStartOver;
  return RangeAnswer::kRefused;
}
