// A large package's transfer in segments: several ranged GETs at once on the call's route,
// each written at its offset into the pre-sized partial file, a free connection taking an
// idle segment or half of the largest rest (SegmentPlan.h). Progress and speed are the sum
// over the segments, reported on the calling thread; the side record keeps each segment's
// progress (rewritten every few seconds and at the end), so a cut transfer resumes them all.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "http/DownloadResult.h"
#include "http/DownloadSession.h"
#include "http/PartialDownload.h"
#include "utils/FolderFiles.h"

enum class SegmentedOutcome {
  kComplete,       // every byte is in the file
  kFailed,         // a transfer or the file failed: the record keeps what is on disk
  kRangesRefused,  // no connection got its range (the server answers ranges with the whole
                   // file, or a range of another file): start over on one connection
};

struct SegmentedResult {
  SegmentedOutcome outcome = SegmentedOutcome::kFailed;
  DownloadResult result;  // bytesKept: what the segments hold on disk
};

// `record` holds the segments (planned or resumed) and names the file of `server`'s HEAD
// answer; `file` is the partial file, as long as the package. Blocks until every
// connection ended; `connections` of them at most.
SegmentedResult TransferInSegments(const download_detail::Server& server, const std::wstring& url,
                                   PartialRecord record, HANDLE file, const utils::HeldFolder& folder,
                                   const std::wstring& recordName, uint32_t connections,
                                   const DownloadProgress& progress);
