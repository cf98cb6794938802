// A silent channel's install run: the hidden silent window, run modally until the run has
// ended and the launcher was started. Where no window can be made, the same run goes on
// without one (and without the hand-over).
#pragma once

#include <cstdint>

// Runs the install unless every enabled component is installed; logs the outcome and
// returns the install error code (0 for success or nothing to do). Nobody sees a silent
// run's error page, so this becomes the process exit code for whoever started it.
int32_t RunSilentInstall();
