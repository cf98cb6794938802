// The custom-install page's folder: validation (which creates it), the folder dialog and
// the product folder that a browsed folder gets. UI thread throughout.
#include "ui/InstallPath.h"

#include <objbase.h>
#include <shlobj.h>

#include <vector>

#include "config/Folders.h"
#include "config/GlobalConfig.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "minilib/UniqueHandle.h"
#include "ui/ComApartment.h"
#include "ui/InstallPathRules.h"
#include "ui/MainWnd.h"
#include "ui/MessageBox.h"
#include "uikit/SkinStore.h"
#include "uikit/UiText.h"
#include "utils/TrustedFolderChain.h"

namespace {

// An item id list the shell allocated: freed with the COM allocator.
struct ItemIdListTraits {
  using Type = PIDLIST_ABSOLUTE;
  static Type Empty() { return nullptr; }
  static bool IsEmpty(Type p) { return p == nullptr; }
  static void Release(Type p) { ::CoTaskMemFree(p); }
};
using UniqueItemIdList = minilib::UniqueResource<ItemIdListTraits>;


FolderPicker g_picker = nullptr;

std::wstring LocaleText(std::string_view id) { return uikit::Widen(uikit::SkinStore::Instance().Text(id)); }

// The one-button error box of a refused path (no owner, as a refusal always shows it).
void ShowPathError(std::string_view contentId) {
  ShowMessageBox(nullptr, LocaleText(contentId), LocaleText("error_wnd_title"), LocaleText("text_ok"), L"");
}

}  // namespace

bool HasDoubleByteCharacters(const std::wstring& path, UINT codePage) {
  if (path.empty()) return false;
  const int length = static_cast<int>(path.size());
  const int size = ::WideCharToMultiByte(codePage, 0, path.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) {
    MLOG_WARN(kTagMainWnd) << "WideCharToMultiByte failed. code page: " << codePage
                           << minilib::ErrorCode(::GetLastError());
    return false;
  }
  std::vector<char> bytes(static_cast<size_t>(size));
  if (::WideCharToMultiByte(codePage, 0, path.data(), length, bytes.data(), size, nullptr, nullptr) != size) {
    MLOG_WARN(kTagMainWnd) << "WideCharToMultiByte failed. code page: " << codePage
                           << minilib::ErrorCode(::GetLastError());
    return false;
  }
  // A single-byte character is never a lead byte, and every double-byte one starts with
  // one: looking at every byte (trail bytes included) gives the same answer.
  for (char byte : bytes) {
    if (::IsDBCSLeadByteEx(codePage, static_cast<BYTE>(byte))) return true;
  }
  return false;
}

bool HasDoubleByteCharacters(const std::wstring& path) { return HasDoubleByteCharacters(path, ::GetACP()); }

std::optional<std::wstring> PickFolderWithDialog(HWND owner, const std::wstring& title) {
  ComApartment com;
  BROWSEINFOW info = {};
  info.hwndOwner = owner;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  UniqueItemIdList chosen(::SHBrowseForFolderW(&info));
  if (!chosen) return std::nullopt;  // cancelled
  wchar_t folder[ui::kMaxInstallPathLength + 1] = {};
  if (!::SHGetPathFromIDListW(chosen.Get(), folder)) {
    MLOG_WARN(kTagMainWnd) << "the chosen folder has no file-system path";
    return std::nullopt;
  }
  return std::wstring(folder);
}

void SetFolderPicker(FolderPicker picker) { g_picker = picker; }

FolderPicker CurrentFolderPicker() { return g_picker != nullptr ? g_picker : PickFolderWithDialog; }

bool CMainWnd::ValidateInstallPath(const std::wstring& path) {
  // A relative path would be created under whatever the current directory is; a share or
  // device path is no install folder either. Refused before anything is created.
  if (!ui::IsAbsoluteLocalPath(path)) {
    MLOG_WARN(kTagMainWnd) << "install path refused, not an absolute local path: " << path;
    ShowPathError("error_invalid_path");
    return false;
  }
  // Its existing levels stay as they are: one another user may change (a link, another
  // owner, others' write rights) would let them change what is installed there.
  if (std::wstring why; utils::TrustedFolderChain::CheckExisting(path, why, true) != ERROR_SUCCESS) {
    MLOG_WARN(kTagMainWnd) << "install path refused, folder not trusted: " << why;
    ShowPathError("error_invalid_path");
    return false;
  }
  if (!config::IsExistingFolder(path)) {
    if (const DWORD error = config::CreateFolderTree(path)) {
      MLOG_WARN(kTagMainWnd) << "install path refused, create folder failed: " << path
                             << minilib::ErrorCode(error);
      ShowPathError("error_invalid_path");
      return false;
    }
  }
  // The folder stays created: the user may pick it again on a system whose code page fits.
  if (HasDoubleByteCharacters(path)) {
    MLOG_WARN(kTagMainWnd) << "install path refused, double-byte characters: " << path;
    ShowPathError("error_invalid_character");
    return false;
  }
  return true;
}

void CMainWnd::BrowseInstallPath() {
  const std::wstring title = LocaleText("browser_wnd_title");
  const FolderPicker pick = CurrentFolderPicker();
  // Until a folder passes or the dialog is cancelled: each refusal has shown its box.
  for (;;) {
    const std::optional<std::wstring> folder = pick(GetHWND(), title);
    if (!folder) return;
    // The folder is checked before the product folder is appended, so that subfolder is
    // neither created nor checked here; only the length of the whole must fit.
    const std::optional<std::wstring> installPath = ui::BrowsedInstallPath(*folder);
    if (!installPath) {
      MLOG_WARN(kTagMainWnd) << "browsed folder refused, too long with the product folder: " << *folder;
      ShowPathError("error_invalid_path");
      continue;
    }
    if (!ValidateInstallPath(*folder)) continue;
    GlobalConfig::Instance().SetInstallPath(*installPath);
    if (uikit::CControlUI* edit = FindControl(L"install_path_edit")) edit->SetText(*installPath);
    MLOG_INFO(kTagMainWnd) << "install path browsed: " << *installPath;
    return;
  }
}
