// The side record of a partial download on disk (UTF-8 text, see PartialDownload.h).
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "http/PartialDownload.h"

// Nothing when the file is missing, unreadable, larger than any record or not a record.
std::optional<PartialRecord> ReadPartialRecordFile(const std::wstring& path);

// Replaces the file with the record; ERROR_SUCCESS or the failing call's error code. A
// record that has no text form (a line break in a value) leaves no file behind.
DWORD WritePartialRecordFile(const std::wstring& path, const PartialRecord& record);

// Size of a file, 0 when it is missing or not a plain file.
uint64_t ExistingFileSize(const std::wstring& path);
