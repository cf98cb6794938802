// One running copy per user session, held by a named mutex for the whole run.
#pragma once

#include "minilib/UniqueHandle.h"

// Main thread, at start. True: this is the only copy and goes on (holder keeps the
// mutex until the run ends, or stays empty when it could not be made); false: another
// copy runs (or its mutex exists but cannot be opened) and this one must end.
bool CheckSingleton(minilib::UniqueHandle& holder);
