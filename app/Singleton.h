// One running copy per user session, held by a named mutex for the whole run.
#pragma once

#include "minilib/UniqueHandle.h"

// Main thread, at start. True: this copy goes on (holder keeps the mutex until the run
// ends, or stays empty when there is none of ours: not made, or a mutex of that name that
// another account owns or that refuses this program, which is logged as an error and
// never keeps an install from running); false: another copy of this program runs and
// this one must end.
bool CheckSingleton(minilib::UniqueHandle& holder);
