// Streams one file over HTTP(S) to disk on the calling thread: a HEAD for the size, then
// a GET written chunk by chunk, with progress after every chunk. No retries; the route to
// the host is the one that worked for it earlier in the run, else the system's WinHTTP
// default, then the user's Internet settings (see UserProxyRoute.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "http/DownloadResult.h"
#include "utils/FolderFiles.h"

inline constexpr wchar_t kDefaultDownloadUserAgent[] = L"MirelDownloader/1.0";


// Error types: see DownloadError. An answer other than 2xx is kReceive with the HTTP status
// as the system error, logged at Warn with the URL. An empty userAgent means
// kDefaultDownloadUserAgent. The target is truncated only once the GET has answered; a
// partial file stays on failure.
[[nodiscard]] DownloadResult DownloadFile(const std::wstring& url, const std::wstring& localPath,
                            const DownloadProgress& progress, const std::wstring& userAgent);

// The same, but localPath only ever receives a whole file: the bytes go to
// "<localPath>.partial", with a side record "<localPath>.partial.info" (URL, length,
// ETag, Last-Modified of the HEAD answer), and the finished file replaces localPath in one
// rename. A partial file whose record matches the server's current answer is continued
// with "Range" and "If-Range"; progress then starts at the percentage kept, and the speed
// counts only this call's bytes. On failure the partial file and its record stay, and
// bytesKept says how much of the package is on disk.
[[nodiscard]] DownloadResult DownloadFileResuming(const std::wstring& url, const std::wstring& localPath,
                                                  const DownloadProgress& progress, const std::wstring& userAgent,
                                                  uint32_t connections = 1);

// The same inside a folder already held (the download cache): "<name>", its ".partial" and
// ".partial.info" are opened, created, renamed and deleted relative to the folder's handle,
// never through a link; whatever else stands under those names is removed first.
// With more than one connection, a package the segment plan splits (SegmentPlan.h) goes in
// segments (SegmentedTransfer.h): the partial file is as long as the package from the
// start and the record keeps every segment's progress. A server that does not honour
// ranges gets one connection from the start; a partial file of one connection is
// continued on one.
[[nodiscard]] DownloadResult DownloadFileResuming(const std::wstring& url, const utils::HeldFolder& folder,
                                                  const std::wstring& name, const DownloadProgress& progress,
                                                  const std::wstring& userAgent, uint32_t connections = 1);
