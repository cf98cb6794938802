// The installed state of one component as the registry and its key files show it.
#pragma once

#include <cstdint>

#include "component/ComponentItem.h"

// Fills `info` when the component's key opens, holds "InstallPath" and "Version" as text
// and every key file exists; leaves it untouched otherwise.
void QueryInstalledComponent(int32_t id, InstalledInfo& info);
