#include "ui/CompletionActions.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <system_error>

#include "component/ComponentItem.h"
#include "component/ComponentTypes.h"
#include "config/ProductNames.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "minilib/UniqueHandle.h"
#include "component/InstalledComponents.h"
#include "ui/ComApartment.h"
#include "ui/ShopletArguments.h"
#include "uikit/Win32Owners.h"
#include "utils/DirectoryTree.h"
#include "utils/FolderFiles.h"

namespace ui {
namespace {

constexpr WORD kGameIconResourceId = 134;
constexpr wchar_t kGameIconResourceType[] = L"CUSTOM";

}  // namespace

bool ExtractIconResource(const std::wstring& file) {
  HRSRC info = ::FindResourceW(nullptr, MAKEINTRESOURCEW(kGameIconResourceId), kGameIconResourceType);
  const DWORD size = info != nullptr ? ::SizeofResource(nullptr, info) : 0;
  HGLOBAL loaded = size != 0 ? ::LoadResource(nullptr, info) : nullptr;
  const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
  if (bytes == nullptr) {
    MLOG_ERROR(kTagWindow) << "game icon resource missing." << minilib::ErrorCode(::GetLastError());
    return false;
  }
  // Written elevated in the launcher's folder: the file is made new inside the held folder,
  // and a link there (at the folder or the file's name) is never written through.
  const size_t slash = file.find_last_of(L'\\');
  utils::HeldFolder folder;
  DWORD error = slash == std::wstring::npos ? static_cast<DWORD>(ERROR_INVALID_NAME)
                                            : utils::HoldFolder(file.substr(0, slash + 1), folder);
  minilib::UniqueHandle out;
  if (error == ERROR_SUCCESS) out = utils::CreateFileIn(folder, file.substr(slash + 1), error);
  if (!out) {
    MLOG_ERROR(kTagWindow) << "create icon file failed: " << file << minilib::ErrorCode(error);
    return false;
  }
  DWORD written = 0;
  if (!::WriteFile(out.Get(), bytes, size, &written, nullptr) || written != size) {
    MLOG_ERROR(kTagWindow) << "write icon file failed: " << file << minilib::ErrorCode(::GetLastError());
    return false;
  }
  return true;
}

std::wstring ExtractGameIcon(const std::wstring& shopletDir, const std::wstring& package) {
  // The package names one folder; anything that would climb out of "Icons" gets no icon.
  if (!IsSafeIconFolderName(package)) {
    MLOG_ERROR(kTagWindow) << "game icon folder refused for package: " << package;
    return {};
  }
  const std::wstring folder = shopletDir + config::kGameIconsFolder + package;
  if (!utils::IsExistingDirectory(folder)) {
    try {
      utils::CreateDirectoryTree(folder);
    } catch (const std::system_error&) {
      return {};  // logged where it failed
    }
  }
  const std::wstring file = folder + config::kGameIconFile;
  return ExtractIconResource(file) ? file : std::wstring();
}

HRESULT CreateDesktopShortcut(const std::wstring& target, const std::wstring& linkName,
                              const std::optional<std::wstring>& arguments, const std::wstring& description,
                              const std::optional<std::wstring>& iconPath) {
  ComApartment apartment;
  wchar_t desktop[MAX_PATH] = {};
  HRESULT hr = ::SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                                  desktop);
  if (FAILED(hr)) {
    MLOG_ERROR(kTagWindow) << "desktop folder not found." << minilib::ErrorCode(hr);
    return hr;
  }
  const std::wstring path = std::wstring(desktop) + L"\\" + linkName;
  if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES && !::DeleteFileW(path.c_str())) {
    MLOG_WARN(kTagWindow) << "delete old shortcut failed: " << path << minilib::ErrorCode(::GetLastError());
  }

  IShellLinkW* rawLink = nullptr;
  hr = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                          reinterpret_cast<void**>(&rawLink));
  uikit::ComPtr<IShellLinkW> link(rawLink);
  if (SUCCEEDED(hr)) hr = link->SetPath(target.c_str());
  if (SUCCEEDED(hr)) hr = link->SetDescription(description.c_str());
  if (SUCCEEDED(hr) && arguments) hr = link->SetArguments(arguments->c_str());
  if (SUCCEEDED(hr) && iconPath) hr = link->SetIconLocation(iconPath->c_str(), 0);
  IPersistFile* rawFile = nullptr;
  if (SUCCEEDED(hr)) hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&rawFile));
  uikit::ComPtr<IPersistFile> file(rawFile);
  if (SUCCEEDED(hr)) hr = file->Save(path.c_str(), TRUE);
  if (FAILED(hr)) {
    MLOG_ERROR(kTagWindow) << "create shortcut failed: " << path << minilib::ErrorCode(hr);
  }
  // The COM pointers go before the apartment they live in.
  file.Reset();
  link.Reset();
  return hr;
}

void CreateGameShortcut(const std::wstring& package, const std::wstring& gameName, const std::wstring& extraParams,
                        const std::wstring& iconPath, int32_t international) {
  // The launcher as the registry names it now, after this run installed it.
  InstalledInfo shoplet;
  QueryInstalledComponent(kComponentShoplet, shoplet);
  const std::wstring target = shoplet.path + config::kShopletExe;
  // The game's name comes from the channel: it names a file on the desktop and nowhere else.
  const std::wstring linkName = GameShortcutFileName(gameName, international);
  if (linkName != gameName + L".lnk") {
    MLOG_WARN(kTagWindow) << "game name is no plain file name, shortcut saved as: " << linkName;
  }
  (void)CreateDesktopShortcut(target, linkName, GameShortcutArguments(package, extraParams), gameName, iconPath);
}

void CreateProductShortcut(const std::wstring& target, int32_t international) {
  const std::wstring name = ProductShortcutName(international);
  (void)CreateDesktopShortcut(target, name + L".lnk", std::nullopt, name, std::nullopt);
}

}  // namespace ui
