// Resuming a package transfer: the side record kept beside "<name>.partial", the
// Content-Range of a 206 answer, and the decisions of when the bytes on disk may be
// continued. Pure: the download client reads and writes the files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Suffixes of the two files beside the target path: the bytes received so far, and what
// they are the beginning of.
inline constexpr wchar_t kPartialSuffix[] = L".partial";
inline constexpr wchar_t kPartialRecordSuffix[] = L".partial.info";

// Bytes [begin, end) of the package fetched on one connection; `done` of them, from
// begin, are on disk.
struct Segment {
  uint64_t begin = 0;
  uint64_t end = 0;
  uint64_t done = 0;

  uint64_t Next() const { return begin + done; }
  uint64_t Left() const { return end - begin - done; }
  bool operator==(const Segment&) const = default;
};

// What the bytes of a partial file belong to: the URL, the length and the validators the
// HEAD answer announced when the transfer began; for a transfer in segments (the file is
// then as long as the package from the start), each segment's progress.
struct PartialRecord {
  std::wstring url;
  uint64_t length = 0;        // 0: unknown (such a transfer is never continued)
  std::wstring etag;          // as sent, quotes and a weak prefix included
  std::wstring lastModified;  // the HTTP date text as sent
  std::vector<Segment> segments{};  // empty: one connection, the file holds the first bytes

  bool operator==(const PartialRecord&) const = default;
};

// The same file of the same server: URL, length and validators alike (segments aside).
bool SameFile(const PartialRecord& a, const PartialRecord& b);

// Text form: a first line naming the format, then one "key=value" line each ("segments"
// only for a transfer in segments: "begin-end-done" joined by ","). Values holding a line
// break cannot be stored (header values never hold one; a URL that does is not
// continued): the result is then empty.
std::wstring FormatPartialRecord(const PartialRecord& record);

// Nothing for a text that is not a whole record of this format (a truncated file, an
// unknown first line, a missing or repeated key, a length that is not a number, segments
// that do not cover the length exactly, in order).
std::optional<PartialRecord> ParsePartialRecord(std::wstring_view text);

// Where a previous transfer may be continued: the size of the partial file when its record
// names the same URL, the same known length, and the same validators as the server's
// current answer, with at least one strong validator to send in If-Range; otherwise 0
// (start over). A partial file as long as the package or longer is not continued.
uint64_t ResumeOffset(const std::optional<PartialRecord>& stored, uint64_t partialSize,
                      const PartialRecord& current);

// The segments to continue: those of the stored record when it names the same file as the
// server's current answer, with a strong validator, and the partial file is as long as
// the package (made so when the segmented transfer began); otherwise nothing.
std::optional<std::vector<Segment>> ResumeSegments(const std::optional<PartialRecord>& stored, uint64_t partialSize,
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
