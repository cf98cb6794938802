// The interactive run: the main window, shown until the user closes it.
#pragma once

#include <cstdint>

// Main thread. Returns 0, or the toolkit's exit code when the window's layout is missing.
int32_t RunInteractiveInstall();
