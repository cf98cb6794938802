// The machine-identity profile file on disk: finding and opening it, reading its values
// back through the INI reader, and writing it anew. ANSI paths, as the profile always
// had.
#pragma once

#include <windows.h>

#include <string>

#include "VXMacID/IdProfileRules.h"
#include "minilib/UniqueHandle.h"

namespace VXMacID {

struct IdProfileFile {
  minilib::UniqueHandle file;  // empty: no profile can be kept
  std::string path;            // the profile's full path; empty when no folder is known
  // ERROR_FILE_EXISTS (80): opened an existing file; ERROR_SUCCESS: created it;
  // ERROR_PATH_NOT_FOUND (3): no folder for it; ERROR_CREATE_FAILED (1631): no file.
  DWORD status = ERROR_PATH_NOT_FOUND;
};

// "<roaming application data>\Corvane\ZuzaRavaze\ZariziDar.db": creates the folders as
// needed and opens or creates the file (read and write, shared for both).
IdProfileFile OpenIdProfile();
// Opens the profile at `path` if it exists, else creates it.
IdProfileFile OpenIdProfileAt(const std::string& path);

// Reads the profile's values and decides whether its identifier is this machine's.
ProfileDecision CheckIdProfile(const std::string& path, const HardwareDigests& now);

// Replaces the profile's content by the six lines for `id` and `digests`: through the open
// handle when it truncates to empty, else through a new file of the same path. False
// when the text could not be written whole.
bool WriteIdProfile(const minilib::UniqueHandle& file, const std::string& path, const MachineId& id,
                    const HardwareDigests& digests);

}  // namespace VXMacID
