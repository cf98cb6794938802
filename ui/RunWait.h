// Waiting on the main thread for an install run on the pool without a window.
#pragma once

#include <windows.h>

#include <atomic>

#include "ui/UiTaskQueue.h"

// Runs the queued UI tasks until `finished` is true, then once more. Sleeps on `finishedEvent`
// (set after `finished`) and the queue's wake event; when either handle is missing or the
// wait fails it polls instead, so it never returns while the run is still going.
void WaitForRunEnd(UiTaskQueue& tasks, HANDLE finishedEvent, const std::atomic<bool>& finished);
