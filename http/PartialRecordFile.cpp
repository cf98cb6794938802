#include "http/PartialRecordFile.h"

#include <string>

#include "minilib/StringConvert.h"
#include "minilib/UniqueHandle.h"

namespace {
// A record holds a URL and two header values: far below this.
constexpr DWORD kMaxRecordBytes = 64 * 1024;
}  // namespace

std::optional<PartialRecord> ReadPartialRecordFile(const std::wstring& path) {
  minilib::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  std::string bytes(kMaxRecordBytes + 1, '\0');
  DWORD got = 0;
  if (!ReadFile(file.Get(), bytes.data(), kMaxRecordBytes + 1, &got, nullptr) || got > kMaxRecordBytes)
    return std::nullopt;
  bytes.resize(got);
  return ParsePartialRecord(minilib::Utf8ToWide(std::string_view(bytes)));
}

DWORD WritePartialRecordFile(const std::wstring& path, const PartialRecord& record) {
  const std::wstring text = FormatPartialRecord(record);
  if (text.empty()) {
    DeleteFileW(path.c_str());
    return ERROR_SUCCESS;
  }
  const std::string bytes = minilib::WideToUtf8(std::wstring_view(text));
  minilib::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return GetLastError();
  DWORD written = 0;
  if (!WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) return GetLastError();
  if (written != bytes.size()) return ERROR_HANDLE_DISK_FULL;
  return ERROR_SUCCESS;
}

uint64_t ExistingFileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return 0;
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}
