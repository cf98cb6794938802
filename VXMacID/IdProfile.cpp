#include "VXMacID/IdProfile.h"

#include <shlobj.h>

#include "config/ProductNames.h"

namespace VXMacID {
namespace {

constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
// Values are read with room to spare: a value longer than 32 characters must read as
// longer, not as its first 32 (a 40-character config1 is not an identifier).
constexpr DWORD kValueRoom = 128;
constexpr char kSection[] = "Profile";

// Creates one folder level; an existing one, or one the system refuses to create with
// access denied (it may still be usable), lets the path go on.
bool MakeFolderLevel(const std::string& folder) {
  if (::CreateDirectoryA(folder.c_str(), nullptr)) return true;
  const DWORD error = ::GetLastError();
  return error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED;
}

std::string ReadValue(const std::string& path, const char* key) {
  char value[kValueRoom] = {};
  ::GetPrivateProfileStringA(kSection, key, "", value, kValueRoom, path.c_str());
  return value;
}

}  // namespace

IdProfileFile OpenIdProfileAt(const std::string& path) {
  IdProfileFile profile;
  profile.path = path;
  profile.file.Reset(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareReadWrite, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
  if (profile.file) {
    profile.status = ERROR_FILE_EXISTS;
    return profile;
  }
  profile.file.Reset(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareReadWrite, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
  profile.status = profile.file ? ERROR_SUCCESS : ERROR_CREATE_FAILED;
  return profile;
}

IdProfileFile OpenIdProfile() {
  IdProfileFile none;
  char appData[MAX_PATH] = {};
  if (FAILED(::SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, appData))) {
    return none;
  }
  const std::string maker = std::string(appData) + "\\" + config::kMakerFolder;
  const std::string folder = maker + "\\" + config::kIdProfileFolder;
  none.path = folder + "\\" + config::kIdProfileFile;
  if (!MakeFolderLevel(maker) || !MakeFolderLevel(folder)) return none;
  return OpenIdProfileAt(none.path);
}

ProfileDecision CheckIdProfile(const std::string& path, const HardwareDigests& now) {
  StoredProfile stored;
  stored.config1 = ReadValue(path, "config1");
  stored.config2 = ReadValue(path, "config2");
  stored.config3 = ReadValue(path, "config3");
  stored.config4 = ReadValue(path, "config4");
  stored.config5 = static_cast<int>(::GetPrivateProfileIntA(kSection, "config5", 0, path.c_str()));
  return DecideIdProfile(stored, now);
}

bool WriteIdProfile(const minilib::UniqueHandle& file, const std::string& path, const MachineId& id,
                    const HardwareDigests& digests) {
  ::SetFilePointer(file.Get(), 0, nullptr, FILE_BEGIN);
  ::SetEndOfFile(file.Get());
  HANDLE target = file.Get();
  minilib::UniqueHandle fresh;
  if (::GetFileSize(file.Get(), nullptr) != 0) {
    // The old content would stay behind the new: write a new file of that name instead.
    fresh.Reset(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareReadWrite, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!fresh) return false;
    target = fresh.Get();
  }
  const std::string text = ProfileText(id, digests);
  DWORD written = 0;
  return ::WriteFile(target, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
}

}  // namespace VXMacID
