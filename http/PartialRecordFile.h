// The side record of a partial download on disk (UTF-8 text, see PartialDownload.h),
// read and written inside the download folder relative to its handle (FolderFiles.h).
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "http/PartialDownload.h"
#include "utils/FolderFiles.h"

// Nothing when the file is missing, unreadable, larger than any record, not a record, or
// not a plain file of that name (a link is never read through).
std::optional<PartialRecord> ReadPartialRecordFile(const utils::HeldFolder& folder, const std::wstring& name);

// Replaces the file with the record, as a new file (whatever stood under the name is
// removed, never written through); ERROR_SUCCESS or the failing call's error code. A
// record that has no text form (a line break in a value) leaves no file behind.
DWORD WritePartialRecordFile(const utils::HeldFolder& folder, const std::wstring& name, const PartialRecord& record);
