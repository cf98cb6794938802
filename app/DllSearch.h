// Where the process may load DLLs from. The program runs elevated from a folder its user
// can write (Downloads), so the folder of the exe must never supply a DLL.
#pragma once

#include <windows.h>

// Limits every later DLL load (the delay-loaded system DLLs among them) to the system
// folder. Returns 0, or the error code of the call that failed; called before anything
// else, so the caller logs the result once the log exists.
DWORD RestrictDllSearchToSystemFolder();

// Makes every delay-loaded DLL load by its full path in the system folder, also where the
// search cannot be restricted (Windows 7 without KB2533623 still looks beside the exe).
void LoadDelayedDllsFromSystemFolder();
