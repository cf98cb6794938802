// Reading the channel-parameter blocks stamped onto the program's own file.
#include <windows.h>

#include "config/ChannelBlockScan.h"
#include "config/ChannelJson.h"
#include "config/GlobalConfig.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "minilib/StringConvert.h"
#include "minilib/UniqueHandle.h"

namespace {

// Reads exactly `size` bytes at `offset`, passing the position through OVERLAPPED instead of
// moving a shared file pointer. The file here is not opened for overlapped I/O, so the call waits
// until the read completes.
bool ReadAt(HANDLE file, uint64_t offset, void* buffer, uint32_t size, uint32_t* error) {
  OVERLAPPED at = {};
  // For example, offset 0x100000010 splits into Offset 0x10 and OffsetHigh 1.
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD read = 0;
  if (!::ReadFile(file, buffer, size, &read, &at)) {
    *error = ::GetLastError();
    return false;
  }
  // A short read near the end of the file is turned into a failure with ERROR_HANDLE_EOF, so the
  // scanner always gets a code with a false result.
  if (read != size) {
    *error = ERROR_HANDLE_EOF;
    return false;
  }
  return true;
}

}  // namespace

// When the program file cannot be opened or sized, this returns early, and channel_ keeps its
// initial values for the rest of the constructor.
void GlobalConfig::InitParamsFromSelf() {
  wchar_t self[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  minilib::UniqueHandle file(::CreateFileW(self, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size = {};
  if (!file || !::GetFileSizeEx(file.Get(), &size)) {
    DWORD error = ::GetLastError();
    MLOG_ERROR(kTagGConfig) << "get file size failed." << minilib::ErrorCode(error);
    return;
  }

  // The scanner receives only the file size and a read callback, so every byte it looks at comes
  // through ReadAt at offsets it chooses.
  config::ChannelScan scan = config::ScanChannelBlocks(
      static_cast<uint64_t>(size.QuadPart),
      [&file](uint64_t offset, void* buffer, uint32_t count, uint32_t* error) {
        return ReadAt(file.Get(), offset, buffer, count, error);
      });

  for (const config::ScannedBlock& block : scan.blocks) {
    MLOG_INFO(kTagGConfig) << "find the inject data: " << static_cast<const void*>(block.data.get());
  }
  // The stop reason is only logged. Whatever it is, the blocks already collected in scan.blocks
  // are still applied below.
  switch (scan.stop) {
    case config::ScanStop::kChainEnd:
      MLOG_WARN(kTagGConfig) << "check magic failed or length is zero";
      break;
    case config::ScanStop::kHeaderReadFailed:
      MLOG_ERROR(kTagGConfig) << "read extern data header failed." << minilib::ErrorCode(scan.errorCode);
      break;
    case config::ScanStop::kLengthTooLong:
      // A block's length cannot exceed the bytes that lie before its header; that comparison is
      // what this reason reports.
      MLOG_ERROR(kTagGConfig) << "extern data length " << scan.length << " exceeds the " << scan.available
                            << " bytes before its header";
      break;
    case config::ScanStop::kOutOfMemory:
      MLOG_ERROR(kTagGConfig) << "cannot allocate " << scan.length << " bytes for extern data";
      break;
    case config::ScanStop::kDataReadFailed:
      MLOG_WARN(kTagGConfig) << "read extern data failed." << minilib::ErrorCode(scan.errorCode);
      break;
    case config::ScanStop::kMd5Mismatch:
      MLOG_ERROR(kTagGConfig) << "extern data md5 is not equal to header md5. header md5: " << scan.headerMd5
                            << " data md5: " << scan.dataMd5;
      break;
    case config::ScanStop::kJsonParseFailed:
      MLOG_INFO(kTagGConfig) << "parse the inject data: " << static_cast<const void*>(scan.failedData.get())
                           << " failed. exception: " << minilib::Utf8ToWide(scan.parseError);
      break;
  }

  // The block nearest the start of the file first, so later blocks override key by key.
  for (auto it = scan.blocks.rbegin(); it != scan.blocks.rend(); ++it) {
    std::string error;
    // A fresh error string is used for each block, so the message logged belongs to the failing
    // block.
    if (!config::ApplyChannelJson(it->value, channel_, &error)) {
      MLOG_ERROR(kTagGConfig) << "init params from json failed. exception: " << error;
      // Stops at the first block that fails. Keys applied from earlier blocks stay in channel_,
      // and the remaining blocks are skipped.
      break;
    }
  }

  // Channel texts are UTF-8: logged as such, not through the system code page.
  MLOG_INFO(kTagGConfig) << "need install pkg [" << minilib::Utf8ToWide(channel_.pkgName) << "]";
  // The casts make the stream print numbers; a char-sized field streamed without a cast would
  // print as a character.
  MLOG_INFO(kTagGConfig) << "MirelDownloader inner SupplyId [" << static_cast<unsigned>(channel_.supplyid) << "]";
  MLOG_INFO(kTagGConfig) << "MirelDownloader inner buildid [" << static_cast<unsigned long long>(channel_.buildid)
                       << "]";
  MLOG_INFO(kTagGConfig) << "MirelDownloader inner appid [" << minilib::Utf8ToWide(channel_.sourceid) << "]";
  MLOG_INFO(kTagGConfig) << "Background png number: " << static_cast<int>(channel_.bkgPngNumber);
}
