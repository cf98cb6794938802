// read-shortcut.exe <file.lnk>: loads a shortcut through the shell's link object and
// prints what it holds, one "name=value" line each (UTF-8): target, arguments,
// description, icon, index. Exit 1 when the file cannot be loaded.
#include <windows.h>
#include <objbase.h>
#include <shobjidl.h>

#include <cstdio>
#include <string>

namespace {

void Print(const char* name, const wchar_t* value) {
  char utf8[4 * MAX_PATH] = {};
  WideCharToMultiByte(CP_UTF8, 0, value, -1, utf8, sizeof(utf8), nullptr, nullptr);
  std::printf("%s=%s\n", name, utf8);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 3;
  int code = 1;
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link))) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
      SUCCEEDED(file->Load(argv[1], STGM_READ))) {
    wchar_t text[INFOTIPSIZE] = {};
    int index = -1;
    link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
    Print("target", text);
    text[0] = 0;
    link->GetArguments(text, INFOTIPSIZE);
    Print("arguments", text);
    text[0] = 0;
    link->GetDescription(text, INFOTIPSIZE);
    Print("description", text);
    text[0] = 0;
    link->GetIconLocation(text, MAX_PATH, &index);
    Print("icon", text);
    std::printf("index=%d\n", index);
    code = 0;
  }
  if (file != nullptr) file->Release();
  if (link != nullptr) link->Release();
  CoUninitialize();
  std::fflush(stdout);
  return code;
}
