// What an install run tells whoever shows it. Every call comes from the run's thread (a
// worker of the pool), in the order things happen; an implementation only queues the news
// for its own thread and returns.
#pragma once

#include <cstdint>

#include "component/InstallStage.h"

class InstallObserver {
 public:
  virtual ~InstallObserver() = default;

  // A package transfer begins; its progress follows, then its end when it succeeded.
  virtual void OnTransferStarted() = 0;
  virtual void OnTransferProgress(uint32_t percent, uint32_t speedKBps) = 0;
  virtual void OnTransferEnded() = 0;
  // Every package is on disk and verified.
  virtual void OnDownloadPhaseDone() = 0;
  // The installers run between these two; the second comes however the phase ends.
  virtual void OnInstallPhaseStarted() = 0;
  virtual void OnInstallPhaseEnded() = 0;
  // The run is over: stage StageDone or StageFailed, and the error code it ended with.
  virtual void OnRunEnded(InstallStage stage, int32_t errorCode) = 0;
};
