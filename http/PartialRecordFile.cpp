/*
 * Moves a partial-download record between disk and PartialRecord. Reading opens the name inside
 * the held folder, reads one block and parses it as UTF-8. Writing formats the record and replaces
 * the file, or clears the name when the record has no text form.
 */
#include "http/PartialRecordFile.h"

#include <string>

#include "minilib/StringConvert.h"
#include "minilib/UniqueHandle.h"

namespace {
// A record holds a URL and two header values: far below this.
constexpr DWORD kMaxRecordBytes = 64 * 1024;
}  // namespace

std::optional<PartialRecord> ReadPartialRecordFile(const utils::HeldFolder& folder, const std::wstring& name) {
  DWORD error = 0;
  minilib::UniqueHandle file = utils::OpenFileIn(folder, name, utils::FileUse::Read, error);
  if (!file) return std::nullopt;
  // One byte beyond the limit is requested, so a file over the limit shows as got >
  // kMaxRecordBytes and is rejected rather than cut.
  std::string bytes(kMaxRecordBytes + 1, '\0');
  DWORD got = 0;
  if (!ReadFile(file.Get(), bytes.data(), kMaxRecordBytes + 1, &got, nullptr) || got > kMaxRecordBytes)
    return std::nullopt;
  bytes.resize(got);
  return ParsePartialRecord(minilib::Utf8ToWide(std::string_view(bytes)));
}

DWORD WritePartialRecordFile(const utils::HeldFolder& folder, const std::wstring& name, const PartialRecord& record) {
  const std::wstring text = FormatPartialRecord(record);
  if (text.empty()) return utils::ClearName(folder, name);
  const std::string bytes = minilib::WideToUtf8(std::wstring_view(text));
  DWORD error = 0;
  minilib::UniqueHandle file = utils::CreateFileIn(folder, name, error);
  if (!file) return error;
  DWORD written = 0;
  if (!WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) return GetLastError();
  if (written != bytes.size()) return ERROR_HANDLE_DISK_FULL;
  return ERROR_SUCCESS;
}
