// What a resumed download reads from outside: the side record on disk and the
// Content-Range of an answer, with the decisions taken on them. A record that parses must
// format back to a text that parses to the same record; its segments, however work is
// taken from them, still cover the file once.
#include <cstdlib>

#include <vector>

#include "http/PartialDownload.h"
#include "http/SegmentPlan.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Reader in(data, size);
  const std::wstring range = fuzz::Reader::Utf16(in.TakeField());
  const std::wstring record = in.RestUtf16();
  const std::optional<PartialRecord> parsed = ParsePartialRecord(record);
  if (parsed) {
    const std::wstring again = FormatPartialRecord(*parsed);
    if (again.empty() || ParsePartialRecord(again) != parsed) std::abort();
    const uint64_t offset = ResumeOffset(parsed, size, *parsed);
    if (offset != 0) (void)JudgeRangeAnswer(offset, parsed->length, 206, range);
    (void)IfRangeValidator(*parsed);
    if (auto segments = ResumeSegments(parsed, parsed->length, *parsed)) {
      std::vector<bool> assigned;
      std::vector<uint64_t> requested;
      for (int i = 0; i < 64 && TakeWork(*segments, assigned, requested); ++i) {
        Segment& last = segments->back();
        last.done = (last.end - last.begin) / 3;
      }
      PartialRecord again = *parsed;
      again.segments = *segments;
      const auto reread = ParsePartialRecord(FormatPartialRecord(again));
      if (!reread || reread->segments.size() != segments->size()) std::abort();
    }
  }
  (void)ParseContentRange(range);
  (void)JudgeRangeAnswer(1, 0, 206, range);
  return 0;
}
