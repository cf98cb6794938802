// Reading one header of a WinHTTP answer, shared by both clients.
#pragma once

#include <windows.h>
#include <winhttp.h>

#include <string>

// The header as text; empty when it is missing or the query fails.
std::wstring QueryHeaderText(HINTERNET request, DWORD query);
