#include "ui/DesktopShellLaunch.h"

#include <windows.h>
#include <exdisp.h>
#include <oleauto.h>
#include <servprov.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "ui/ComApartment.h"
#include "uikit/Win32Owners.h"

namespace ui {
namespace {

// A VARIANT owned for its scope: cleared (its string freed) at the end.
class OwnedVariant {
 public:
  OwnedVariant() { ::VariantInit(&value_); }
  ~OwnedVariant() { ::VariantClear(&value_); }
  OwnedVariant(const OwnedVariant&) = delete;
  OwnedVariant& operator=(const OwnedVariant&) = delete;

  // false when the string could not be allocated.
  bool SetText(const std::wstring& text) {
    ::VariantClear(&value_);
    value_.bstrVal = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (value_.bstrVal == nullptr) return false;
    value_.vt = VT_BSTR;
    return true;
  }
  void SetInt(LONG number) {
    ::VariantClear(&value_);
    value_.vt = VT_I4;
    value_.lVal = number;
  }
  VARIANT* Get() { return &value_; }
  const VARIANT& Ref() const { return value_; }

 private:
  VARIANT value_;
};

// A step that answered without failing but gave no object counts as failed too.
bool Failed(const char* what, HRESULT hr, const void* object) {
  if (SUCCEEDED(hr) && object != nullptr) return false;
  MLOG_WARN(kTagWindow) << what << " failed." << minilib::ErrorCode(hr);
  return true;
}

}  // namespace

bool StartThroughDesktopShell(const std::wstring& file, const std::wstring& parameters,
                              const std::wstring& directory) {
  ComApartment apartment;
  // Every COM pointer lives in this block, so all are released before the apartment ends.
  {
    IShellWindows* rawWindows = nullptr;
    HRESULT hr = ::CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                                    reinterpret_cast<void**>(&rawWindows));
    uikit::ComPtr<IShellWindows> windows(rawWindows);
    if (Failed("open shell windows", hr, rawWindows)) return false;

    OwnedVariant location;
    OwnedVariant root;
    location.SetInt(CSIDL_DESKTOP);
    long desktopWindow = 0;
    IDispatch* rawDesktop = nullptr;
    hr = windows->FindWindowSW(location.Get(), root.Get(), SWC_DESKTOP, &desktopWindow, SWFO_NEEDDISPATCH,
                               &rawDesktop);
    uikit::ComPtr<IDispatch> desktop(rawDesktop);
    if (Failed("find desktop shell window", hr, rawDesktop)) return false;

    IServiceProvider* rawProvider = nullptr;
    hr = desktop->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&rawProvider));
    uikit::ComPtr<IServiceProvider> provider(rawProvider);
    if (Failed("desktop service provider", hr, rawProvider)) return false;

    IShellBrowser* rawBrowser = nullptr;
    hr = provider->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, reinterpret_cast<void**>(&rawBrowser));
    uikit::ComPtr<IShellBrowser> browser(rawBrowser);
    if (Failed("desktop shell browser", hr, rawBrowser)) return false;

    IShellView* rawView = nullptr;
    hr = browser->QueryActiveShellView(&rawView);
    uikit::ComPtr<IShellView> view(rawView);
    if (Failed("desktop shell view", hr, rawView)) return false;

    IDispatch* rawBackground = nullptr;
    hr = view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, reinterpret_cast<void**>(&rawBackground));
    uikit::ComPtr<IDispatch> background(rawBackground);
    if (Failed("desktop view object", hr, rawBackground)) return false;

    IShellFolderViewDual* rawFolderView = nullptr;
    hr = background->QueryInterface(IID_IShellFolderViewDual, reinterpret_cast<void**>(&rawFolderView));
    uikit::ComPtr<IShellFolderViewDual> folderView(rawFolderView);
    if (Failed("desktop folder view", hr, rawFolderView)) return false;

    IDispatch* rawApplication = nullptr;
    hr = folderView->get_Application(&rawApplication);
    uikit::ComPtr<IDispatch> application(rawApplication);
    if (Failed("desktop shell application", hr, rawApplication)) return false;

    IShellDispatch2* rawShell = nullptr;
    hr = application->QueryInterface(IID_IShellDispatch2, reinterpret_cast<void**>(&rawShell));
    uikit::ComPtr<IShellDispatch2> shell(rawShell);
    if (Failed("desktop shell dispatch", hr, rawShell)) return false;

    OwnedVariant fileText;
    OwnedVariant arguments;
    OwnedVariant folder;
    OwnedVariant verb;
    OwnedVariant show;
    if (!fileText.SetText(file) || !arguments.SetText(parameters) || !folder.SetText(directory) ||
        !verb.SetText(L"open")) {
      MLOG_WARN(kTagWindow) << "shell execute text failed." << minilib::ErrorCode(E_OUTOFMEMORY);
      return false;
    }
    show.SetInt(SW_SHOWNORMAL);
    hr = shell->ShellExecute(fileText.Ref().bstrVal, arguments.Ref(), folder.Ref(), verb.Ref(), show.Ref());
    if (Failed("desktop shell execute", hr, rawShell)) return false;
  }
  return true;
}

}  // namespace ui
