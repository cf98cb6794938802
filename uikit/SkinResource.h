// The program's skin archive as embedded: a resource of type "ZIPRES". Found here once for
// the toolkit's windows and for the program that reads the skin before any window.
#pragma once

#include <windows.h>

#include <string_view>

namespace uikit {

struct SkinResourceBytes {
    bool found = false;      // the resource exists (it may still fail to load)
    std::string_view bytes;  // mapped for the life of the process; empty when not loaded
};

// The "ZIPRES" resource `id` of the program's own module. On failure the thread's last
// error is the failing call's.
SkinResourceBytes FindSkinResource(UINT id);

}  // namespace uikit
