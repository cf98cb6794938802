// The end of the worker pool at the end of a run.
#pragma once

// Main thread, once the window is gone: gives the usage reports still queued a short
// while to go out (the last events of a run, its failure above all, are queued last),
// then stops the pool, which drops what is left and waits for the running tasks. Later
// calls do nothing.
void StopWorkerPool();
