#include <windows.h>
#include <winioctl.h>
#include <ntddscsi.h>

#include "VXMacID/HddFetcher.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "VXMacID/DiskStrings.h"
#include "minilib/UniqueHandle.h"

namespace VXMacID {
namespace {

// The request and answer layouts of the SMART interface, as bytes (they are packed
// structures with a one-byte tail buffer):
//   SENDCMDINPARAMS: buffer size (4), IDE registers (8: features, sector count, sector
//     number, cylinder low, cylinder high, drive/head, command, reserved), drive number
//     (1), reserved (3 + 16), data (1) = 33 bytes;
//   SENDCMDOUTPARAMS: buffer size (4), driver status (12), data = 16 bytes + 512;
//   GETVERSIONINPARAMS: version, revision, reserved, IDE device map (bytes 0-3), ...
constexpr size_t kCmdInSize = 33;
constexpr size_t kCmdOutHeader = 16;
constexpr size_t kIdeRegsAt = 4;
constexpr size_t kDriveNumberAt = 12;
constexpr uint8_t kIdentifyDevice = 0xEC;
constexpr uint8_t kIdentifyPacketDevice = 0xA1;
// The identify data must reach the model's last word for the answer to count.
constexpr uint32_t kMinAnswerSize = 46;

// The SCSI miniport pass-through: SRB_IO_CONTROL (28 bytes) then the SMART request.
constexpr size_t kSrbHeaderSize = 28;
constexpr DWORD kMiniportIdentify = 0x1B0501;
constexpr DWORD kMiniportTimeoutSeconds = 10000;
constexpr DWORD kMiniportDataLength = 529;

constexpr size_t kDescriptorBytes = 2048;

using Bytes = std::vector<uint8_t>;

void Put32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, sizeof(value)); }
uint32_t Get32(const uint8_t* at) {
  uint32_t value;
  std::memcpy(&value, at, sizeof(value));
  return value;
}

// SENDCMDINPARAMS for an identify command: 512 bytes, one sector.
void IdentifyRequest(uint8_t* request, uint8_t command, uint8_t driveHead, uint8_t driveNumber) {
  Put32(request, kIdentifyDataSize);
  request[kIdeRegsAt + 1] = 1;  // sector count
  request[kIdeRegsAt + 5] = driveHead;
  request[kIdeRegsAt + 6] = command;
  request[kDriveNumberAt] = driveNumber;
}

minilib::UniqueHandle OpenDevice(const wchar_t* format, int number, DWORD access, DWORD share) {
  wchar_t path[32];
  std::swprintf(path, 32, format, number);
  return minilib::UniqueHandle(::CreateFileW(path, access, share, nullptr, OPEN_EXISTING, 0, nullptr));
}

bool Ioctl(const minilib::UniqueHandle& device, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize) {
  DWORD returned = 0;
  return ::DeviceIoControl(device.Get(), code, in, inSize, out, outSize, &returned, nullptr) != FALSE;
}

// The identify data of a SENDCMDOUTPARAMS answer whose size field says it is complete.
std::optional<DiskIdentity> SmartAnswer(const Bytes& answer) {
  if (Get32(answer.data()) <= kMinAnswerSize) return std::nullopt;
  return IdentifyDataStrings(answer.data() + kCmdOutHeader);
}

// Probe A: SMART, choosing the command from the controller's device map.
std::optional<DiskIdentity> SmartWithDeviceMap(int drive) {
  const minilib::UniqueHandle device =
      OpenDevice(L"\\\\.\\PhysicalDrive%d", drive, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (!device) return std::nullopt;
  GETVERSIONINPARAMS version{};
  if (!Ioctl(device, SMART_GET_VERSION, nullptr, 0, &version, sizeof(version))) return std::nullopt;
  if (version.bIDEDeviceMap == 0) return std::nullopt;
  const uint8_t command = ((version.bIDEDeviceMap >> drive) & 0x10) ? kIdentifyPacketDevice : kIdentifyDevice;
  uint8_t request[kCmdInSize] = {};
  IdentifyRequest(request, command, (drive & 1) ? 0xB0 : 0xA0, static_cast<uint8_t>(drive));
  Bytes answer(kCmdOutHeader + kIdentifyDataSize);
  if (!Ioctl(device, SMART_RCV_DRIVE_DATA, request, kCmdInSize - 1, answer.data(), static_cast<DWORD>(answer.size()))) {
    return std::nullopt;
  }
  return SmartAnswer(answer);
}

// Probe B: IDENTIFY DEVICE through the SCSI miniport, drives 0 and 1 of a controller;
// drive 1's strings win when both answer.
std::optional<DiskIdentity> ScsiMiniport(int controller) {
  const minilib::UniqueHandle device =
      OpenDevice(L"\\\\.\\Scsi%d:", controller, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (!device) return std::nullopt;
  std::optional<DiskIdentity> found;
  for (uint8_t drive = 0; drive < 2; ++drive) {
    Bytes buffer(kSrbHeaderSize + kCmdOutHeader + kIdentifyDataSize + 1);
    Put32(&buffer[0], kSrbHeaderSize);
    std::memcpy(&buffer[4], "SCSIDISK", 8);
    Put32(&buffer[12], kMiniportTimeoutSeconds);
    Put32(&buffer[16], kMiniportIdentify);
    Put32(&buffer[24], kMiniportDataLength);
    IdentifyRequest(&buffer[kSrbHeaderSize], kIdentifyDevice, (drive & 1) ? 0xB0 : 0xA0, drive);
    if (!Ioctl(device, IOCTL_SCSI_MINIPORT, buffer.data(), static_cast<DWORD>(kSrbHeaderSize + kCmdInSize - 1),
               buffer.data(), static_cast<DWORD>(buffer.size()))) {
      continue;
    }
    const uint8_t* identify = &buffer[kSrbHeaderSize + kCmdOutHeader];
    if (identify[54] == 0) continue;  // no model: nothing answered
    found = IdentifyDataStrings(identify);
  }
  return found;
}

// Probe C: the storage device descriptor (needs no access rights).
std::optional<DiskIdentity> StorageProperty(int drive) {
  const minilib::UniqueHandle device = OpenDevice(L"\\\\.\\PhysicalDrive%d", drive, 0, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (!device) return std::nullopt;
  STORAGE_PROPERTY_QUERY query{};
  query.PropertyId = StorageDeviceProperty;
  query.QueryType = PropertyStandardQuery;
  Bytes descriptor(kDescriptorBytes);
  DWORD returned = 0;
  if (!::DeviceIoControl(device.Get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query), descriptor.data(),
                         static_cast<DWORD>(descriptor.size()), &returned, nullptr)) {
    return std::nullopt;
  }
  return DescriptorIdentity(descriptor.data(), returned < descriptor.size() ? returned : descriptor.size());
}

// Probe D: SMART IDENTIFY DEVICE without the device map.
std::optional<DiskIdentity> PlainSmart(int drive) {
  const minilib::UniqueHandle device = OpenDevice(L"\\\\.\\PhysicalDrive%d", drive, GENERIC_READ | GENERIC_WRITE,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (!device) return std::nullopt;
  GETVERSIONINPARAMS version{};
  if (!Ioctl(device, SMART_GET_VERSION, nullptr, 0, &version, sizeof(version))) return std::nullopt;
  uint8_t request[kCmdInSize] = {};
  IdentifyRequest(request, kIdentifyDevice, (drive & 1) ? 0xB0 : 0xA0, static_cast<uint8_t>(drive));
  Bytes answer(kCmdOutHeader + kIdentifyDataSize + 17);
  if (!Ioctl(device, SMART_RCV_DRIVE_DATA, request, kCmdInSize, answer.data(), static_cast<DWORD>(answer.size()))) {
    return std::nullopt;
  }
  return SmartAnswer(answer);
}

bool IsNtFamily() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  const BOOL ok = ::GetVersionExW(&info);
#pragma GCC diagnostic pop
  return ok && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

}  // namespace

bool CHddFetcher::Fetch(std::string& serial, std::string& model, std::string& firmware) {
  if (!IsNtFamily()) return false;
  using Probe = std::optional<DiskIdentity> (*)(int);
  for (Probe probe : {SmartWithDeviceMap, ScsiMiniport, StorageProperty, PlainSmart}) {
    for (int number = 0; number < 16; ++number) {
      if (std::optional<DiskIdentity> disk = probe(number)) {
        serial = disk->serial;
        model = disk->model;
        firmware = disk->firmware;
        return true;
      }
    }
  }
  return false;
}

}  // namespace VXMacID
