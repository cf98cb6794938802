// A silent channel's install run without a window: one run on the worker pool, its UI tasks
// run on the calling thread while it waits. The silent window replaces this once it exists.
#pragma once

#include <cstdint>

// Runs the install unless every enabled component is installed; logs the outcome and
// returns the install error code (0 for success or nothing to do). Nobody sees a silent
// run's error page, so this becomes the process exit code for whoever started it.
int32_t RunSilentInstall();
