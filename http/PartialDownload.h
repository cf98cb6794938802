// Resuming a package transfer: the side record kept beside "<name>.partial", the
// Content-Range of a 206 answer, and the decisions of when the bytes on disk may be
// continued. Pure: the download client reads and writes the files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Suffixes of the two files beside the target path: the bytes received so far, and what
// they are the beginning of.
inline constexpr wchar_t kPartialSuffix[] = L".partial";
inline constexpr wchar_t kPartialRecordSuffix[] = L".partial.info";

// What the bytes of a partial file belong to: the URL, the length and the validators the
// HEAD answer announced when the transfer began.
struct PartialRecord {
  std::wstring url;
  uint64_t length = 0;        // 0: unknown (such a transfer is never continued)
  std::wstring etag;          // as sent, quotes and a weak prefix included
  std::wstring lastModified;  // the HTTP date text as sent

  bool operator==(const PartialRecord&) const = default;
};

// Text form: a first line naming the format, then one "key=value" line each. Values
// holding a line break cannot be stored (header values never hold one; a URL that does
// is not continued): the result is then empty.
std::wstring FormatPartialRecord(const PartialRecord& record);

// Nothing for a text that is not a whole record of this format (a truncated file, an
// unknown first line, a missing or repeated key, a length that is not a number).
std::optional<PartialRecord> ParsePartialRecord(std::wstring_view text);

// Where a previous transfer may be continued: the size of the partial file when its record
// names the same URL, the same known length, and the same validators as the server's
// current answer, with at least one strong validator to send in If-Range; otherwise 0
// (start over). A partial file as long as the package or longer is not continued.
uint64_t ResumeOffset(const std::optional<PartialRecord>& stored, uint64_t partialSize,
                      const PartialRecord& current);

// The validator for If-Range: the ETag when it is a strong one, else the Last-Modified
// date; empty when neither can be used (a weak ETag never matches a range request).
std::wstring IfRangeValidator(const PartialRecord& record);

// "bytes FIRST-LAST/TOTAL" (TOTAL may be "*"), blanks around the text allowed.
struct ContentRange {
  uint64_t first = 0;
  uint64_t last = 0;
  std::optional<uint64_t> total;
};
std::optional<ContentRange> ParseContentRange(std::wstring_view text);

// What to do with the answer to a GET sent with "Range: bytes=offset-".
enum class RangeAnswer {
  kAppend,      // 206 for exactly the rest: write after the bytes kept
  kStartOver,   // a whole file (2xx other than 206): truncate and write this body
  kFreshGet,    // 206 for another range, or 416: drop the bytes kept and ask for the whole file
  kRefused,     // any other status: the transfer fails as without a range
};
// offset > 0; length: the package's announced length (0 unknown); contentRange: the
// header's text, empty when absent.
RangeAnswer JudgeRangeAnswer(uint64_t offset, uint64_t length, uint32_t status, std::wstring_view contentRange);
