// download-file-bench REPORT URL FILE [CONNECTIONS]: one DownloadFile call with a progress
// callback that only counts, as the install run uses it; with CONNECTIONS, one
// DownloadFileResuming call with that many connections (a large file goes in segments).
#include <windows.h>

#include <chrono>
#include <cwchar>

#include "bench/bench_report.h"
#include "http/DownloadFile.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 4 && argc != 5) return 2;
  uint64_t calls = 0;
  uint32_t lastPercent = 0;
  const DownloadProgress progress = [&](uint32_t percent, uint32_t) {
    ++calls;
    lastPercent = percent;
  };
  auto start = std::chrono::steady_clock::now();
  const DownloadResult result =
      argc == 5 ? DownloadFileResuming(argv[2], argv[3], progress, L"", static_cast<uint32_t>(_wtoi(argv[4])))
                : DownloadFile(argv[2], argv[3], progress, L"");
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  uint64_t bytes = 0;
  if (GetFileAttributesExW(argv[3], GetFileExInfoStandard, &data))
    bytes = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  WriteBenchReport(argv[1], "DownloadFile", result.ok && lastPercent == 100, bytes, seconds, calls);
  return result.ok ? 0 : 1;
}
