// GDI+ needs COM's declarations, which the project's WIN32_LEAN_AND_MEAN leaves out.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
