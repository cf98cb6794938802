/*
 * Picks the default drive root: the drive letter that ChooseDefaultDriveLetter returns from the
 * logical-drive mask, judged by a predicate. A drive passes that predicate only if it is fixed, is
 * not on a USB bus, passes a write-and-read-back probe, and can report its free space.
 * IsDriveOnUsbBus reads the volume's storage descriptor, and IsDriveWritable writes into a
 * delete-on-close file from CreateFreshTestFile.
 */
#include "config/DefaultDrive.h"

#include <windows.h>
#include <winioctl.h>

#include <string>

#include "config/DriveChoice.h"
#include "minilib/UniqueHandle.h"

namespace config {

bool IsDriveOnUsbBus(wchar_t letter) {
  wchar_t volume[] = L"\\\\?\\X:";
  // Index 4 is the X of \\?\X:, so 'D' opens the volume \\?\D: itself rather than its root folder.
  volume[4] = letter;
  minilib::UniqueHandle handle(::CreateFileW(volume, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                             OPEN_EXISTING, 0, nullptr));
  // A volume that cannot be opened counts as not on USB, so it still goes on to the write probe.
  if (!handle) return false;
  STORAGE_PROPERTY_QUERY query = {};  // standard device property, 12 bytes
  query.PropertyId = StorageDeviceProperty;
  query.QueryType = PropertyStandardQuery;
  // The alignment lets the cast below read a STORAGE_DEVICE_DESCRIPTOR at a properly aligned
  // address.
  alignas(8) BYTE output[552] = {};
  DWORD returned = 0;
  if (!::DeviceIoControl(handle.Get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query), output, sizeof(output),
                         &returned, nullptr)) {
    return false;
  }
  const auto* descriptor = reinterpret_cast<const STORAGE_DEVICE_DESCRIPTOR*>(output);
  return descriptor->BusType == BusTypeUsb;
}

namespace {

// A file that did not exist before, deleted when closed: "test.tmp", or when a file of
// that name is already there (somebody's own), the first free "test-<pid>-<n>.tmp".
minilib::UniqueHandle CreateFreshTestFile(wchar_t letter) {
  const std::wstring root = DriveRoot(letter);
  const DWORD pid = ::GetCurrentProcessId();
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::wstring name = attempt == 0 ? root + L"test.tmp"
                                           : root + L"test-" + std::to_wstring(pid) + L"-" +
                                                 std::to_wstring(attempt) + L".tmp";
    minilib::UniqueHandle file(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    // Only a name clash moves on to the next name; success or any other error ends the search, and
    // after 16 clashes an empty handle is returned.
    if (file || ::GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return minilib::UniqueHandle();
}

}  // namespace

bool IsDriveWritable(wchar_t letter) {
  minilib::UniqueHandle file = CreateFreshTestFile(letter);
  if (!file) return false;
  // A tick count varies from run to run, so stale bytes left in the file are unlikely to match.
  DWORD written = ::GetTickCount();
  DWORD count = 0;
  if (!::WriteFile(file.Get(), &written, sizeof(written), &count, nullptr) || count != sizeof(written)) return false;
  // WriteFile advanced the pointer by four bytes; without rewinding, ReadFile would read nothing
  // and fail the count check.
  if (::SetFilePointer(file.Get(), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  DWORD readBack = 0;
  if (!::ReadFile(file.Get(), &readBack, sizeof(readBack), &count, nullptr) || count != sizeof(readBack)) return false;
  return readBack == written;  // closing the handle deletes the file
}

std::wstring PickDefaultDrive() {
  wchar_t letter = ChooseDefaultDriveLetter(::GetLogicalDrives(), [](wchar_t candidate) {
    std::wstring root = DriveRoot(candidate);
    // The cheap drive-type test runs first, so the device query and the file probe only touch
    // fixed drives.
    if (::GetDriveTypeW(root.c_str()) != DRIVE_FIXED) return false;
    if (IsDriveOnUsbBus(candidate) || !IsDriveWritable(candidate)) return false;
    ULARGE_INTEGER available, total, free;
    return ::GetDiskFreeSpaceExW(root.c_str(), &available, &total, &free) != 0;
  });
  return DriveRoot(letter);
}

}  // namespace config
