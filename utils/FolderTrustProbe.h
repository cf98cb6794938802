// Reads what the folder trust rule (FolderTrust.h) judges from a folder's own handle.
#pragma once

#include <windows.h>

#include <string>

#include "minilib/UniqueHandle.h"
#include "utils/FolderTrust.h"

namespace utils {

// Opens an existing folder level without following a reparse point and without delete
// sharing: while the handle is held, the level cannot be renamed or swapped for a link.
// Empty on failure, GetLastError telling why (not logged: a missing level is expected).
minilib::UniqueHandle OpenFolderLevel(const std::wstring& path);

// Where an open handle really points, as the system names it ("\\?\C:\..."), or the
// empty text when the system does not say.
std::wstring FinalPath(HANDLE handle);

// Whether the level opened as `handle` (with `handleAttributes`) from `path` is a link: its
// own attributes say so (Windows), or its name's do and the open arrived somewhere else
// (Wine opens a Unix symbolic link's target whatever the flags; a Unix mount point shows
// as a reparse point on its name there too, but the open arrives at the name itself).
bool IsLinkLevel(HANDLE handle, DWORD handleAttributes, const std::wstring& path);

// Owner, DACL and reparse attribute of the level behind `folder` (opened by
// OpenFolderLevel from `path`), with its principals sorted into trusted and others. false
// on failure (logged).
bool ReadFolderFacts(HANDLE folder, const std::wstring& path, FolderFacts& facts);

}  // namespace utils
