// The process-wide log writer: callers hand lines over through a ring of fixed-size records
// (minilib/LogRing.h); one detached thread writes them in batches to
// "<temp>\GameDownloadLog\<program>_<start time>.log" and rotates the file past 8 MiB.
// A link or a second name of another file found under the log's name means no log.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "minilib/LogFormat.h"
#include "minilib/LogRing.h"

namespace minilib {

class Logger {
 public:
  // The process's logger, created on first use with the per-run file path.
  static Logger& Instance();

  // A logger writing to `path` (tests and benchmarks use their own).
  explicit Logger(std::wstring path);
  // Stops and waits (bounded) for the writer's end marker.
  ~Logger();

  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  // Any thread. Never takes a lock while the ring has room; when it is full (the writer is
  // far behind) the caller waits for room, so no line is dropped, unless the writer has
  // written nothing for 5 s (it is gone: process exit). Dropped after Stop.
  void Commit(const LogLine& line);
  // Returns once the writer has written every line committed before the call (and moved a
  // full file to ".bak"): true, or false when `waitMs` passed first or the logger stopped
  // with lines unwritten. Callers that must see their lines on disk use it (a crash
  // handler, tests).
  bool Flush(unsigned waitMs);
  // Drops later commits. Lines committed before the stop are still written, then the end
  // marker, and the writer ends. Returns true once the writer has closed the file, false
  // when `waitMs` passed first.
  bool Stop(unsigned waitMs = 3000);
  bool IsStopped() const;

  const std::wstring& Path() const;

  // Builds the per-run path from the temp folder, the module file name and the time now,
  // creating the folder when it is missing; empty (no log) when there is no temp folder.
  static std::wstring MakeRunLogPath();

 private:
  struct Shared;  // outlives the Logger if the writer is still running
  static void WriterLoop(std::shared_ptr<Shared> shared);

  std::shared_ptr<Shared> shared_;
};

// The local time now.
LogTime LocalLogTime();
// The UTC time now in FILETIME units (cheap: taken on every commit).
uint64_t UtcLogTime();

}  // namespace minilib
