#include "utils/SystemLibrary.h"

#include <string>

namespace utils {

UniqueModule LoadSystemLibrary(const wchar_t* fileName) {
  wchar_t folder[MAX_PATH + 1] = {};
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH + 1);
  // Zero is a failure. A length above MAX_PATH is the size the folder name would need, so it did
  // not fit.
  if (length == 0 || length > MAX_PATH) return UniqueModule();
  std::wstring path(folder, length);
  path += L'\\';
  path += fileName;
  return UniqueModule(::LoadLibraryW(path.c_str()));
}

}  // namespace utils
