// Starting a program as the user who is logged on, from a program that runs elevated: the
// desktop shell (the user's own, unelevated process) is asked to start it.
#pragma once

#include <string>

namespace ui {

// Hands `file` with `parameters` (and `directory` as its working folder, shown normally,
// verb "open") to the desktop shell's own ShellExecute, through the shell window's
// dispatch object. false, with the failing step logged as a warning, when no desktop
// shell answers (none runs, or it offers no shell view); true once the shell took the
// request (it starts the program itself; a failed start there is not reported back).
// Enters a COM apartment of its own for the call.
bool StartThroughDesktopShell(const std::wstring& file, const std::wstring& parameters,
                              const std::wstring& directory);

}  // namespace ui
