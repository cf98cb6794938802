#include "utils/FolderFiles.h"

#include <winternl.h>

#include <vector>

#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "utils/DirectoryTree.h"
#include "utils/FolderTrustProbe.h"
#include "utils/SecureRandom.h"

namespace utils {
namespace {

// Not in every SDK's headers.
constexpr ULONG kFileCreate = 0x00000002;            // FILE_CREATE
constexpr ULONG kFileOpen = 0x00000001;              // FILE_OPEN
constexpr ULONG kSynchronousIo = 0x00000020;         // FILE_SYNCHRONOUS_IO_NONALERT
constexpr ULONG kNonDirectory = 0x00000040;          // FILE_NON_DIRECTORY_FILE
constexpr ULONG kDirectory = 0x00000001;             // FILE_DIRECTORY_FILE
constexpr ULONG kOpenReparsePoint = 0x00200000;      // FILE_OPEN_REPARSE_POINT
constexpr ULONG kCaseInsensitive = 0x00000040;       // OBJ_CASE_INSENSITIVE

using NtCreateFileFn = LONG(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER, ULONG,
                                    ULONG, ULONG, ULONG, PVOID, ULONG);
using StatusToErrorFn = ULONG(NTAPI*)(LONG);
using NtSetInformationFileFn = LONG(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, ULONG);
constexpr ULONG kFileRenameInformation = 10;

// FILE_RENAME_INFORMATION as ntdll takes it.
struct RenameInformation {
  BOOLEAN replaceIfExists;
  HANDLE rootDirectory;
  ULONG fileNameLength;
  WCHAR fileName[1];
};

struct Ntdll {
  NtCreateFileFn createFile = nullptr;
  StatusToErrorFn statusToError = nullptr;
  NtSetInformationFileFn setInformation = nullptr;
};

// ntdll is in every process (a KnownDLL): no load, only a look-up.
const Ntdll& NtdllCalls() {
  static const Ntdll calls = [] {
    Ntdll found;
    if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
      found.createFile = reinterpret_cast<NtCreateFileFn>(
          reinterpret_cast<void*>(GetProcAddress(ntdll, "NtCreateFile")));
      found.statusToError = reinterpret_cast<StatusToErrorFn>(
          reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlNtStatusToDosError")));
      found.setInformation = reinterpret_cast<NtSetInformationFileFn>(
          reinterpret_cast<void*>(GetProcAddress(ntdll, "NtSetInformationFile")));
    }
    return found;
  }();
  return calls;
}

bool SameText(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
             CSTR_EQUAL;
}

// Only names directly inside the folder: no separators, no stream or drive part, no dots.
bool IsNameInside(std::wstring_view name) {
  return !name.empty() && name.size() < 256 && name != L"." && name != L".." &&
         name.find_first_of(L"\\/:*?\"<>|") == std::wstring_view::npos;
}

// `name` opened relative to the folder's handle; a reparse point is opened itself, never
// followed. The Win32 error, ERROR_SUCCESS when opened.
DWORD OpenRelative(const HeldFolder& folder, std::wstring_view name, ACCESS_MASK access, ULONG share,
                   ULONG disposition, ULONG options, minilib::UniqueHandle& opened) {
  const Ntdll& ntdll = NtdllCalls();
  if (ntdll.createFile == nullptr || ntdll.statusToError == nullptr) return ERROR_PROC_NOT_FOUND;
  if (!IsNameInside(name)) return ERROR_INVALID_NAME;
  UNICODE_STRING text;
  text.Buffer = const_cast<wchar_t*>(name.data());
  text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  text.MaximumLength = text.Length;
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, kCaseInsensitive, folder.handle.Get(), nullptr);
  IO_STATUS_BLOCK status{};
  HANDLE raw = nullptr;
  const LONG result = ntdll.createFile(&raw, access | SYNCHRONIZE, &attributes, &status, nullptr,
                                       FILE_ATTRIBUTE_NORMAL, share, disposition,
                                       options | kSynchronousIo | kOpenReparsePoint, nullptr, 0);
  if (result < 0) return ntdll.statusToError(result);
  opened.Reset(raw);
  return ERROR_SUCCESS;
}

// A plain file with one name, and the one of `name` in the folder: Wine opens the target
// of a Unix symbolic link whatever the flags and shows no reparse point for it, so only
// where the open arrived tells there.
bool IsPlainFileHere(const HeldFolder& folder, HANDLE file, std::wstring_view name) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return false;
  if ((info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
      info.nNumberOfLinks != 1) {
    return false;
  }
  const std::wstring arrived = FinalPath(file);
  if (arrived.empty() || folder.finalPath.empty()) return true;  // the system cannot say
  const std::wstring expected = folder.finalPath + L'\\' + std::wstring(name);
  return SameText(arrived, expected);
}

std::wstring Full(const HeldFolder& folder, std::wstring_view name) { return folder.path + std::wstring(name); }

// A unique name beside `name` for what cannot be removed.
std::wstring AsideName(std::wstring_view name) {
  uint64_t random = 0;
  if (!FillRandom(&random, sizeof(random))) random = GetTickCount64() ^ GetCurrentProcessId();
  wchar_t suffix[32];
  wsprintfW(suffix, L".aside-%08lx%08lx", static_cast<unsigned long>(random >> 32),
            static_cast<unsigned long>(random & 0xffffffffu));
  return std::wstring(name) + suffix;
}

// The name goes to ntdll as it stands, relative to the folder's handle: Wine's
// SetFileInformationByHandle turns a FileRenameInfo name into a full path first (from the
// current folder), which a RootDirectory then makes invalid.
DWORD RenameHandle(const HeldFolder& folder, HANDLE file, std::wstring_view name, bool replace) {
  const Ntdll& ntdll = NtdllCalls();
  if (ntdll.setInformation == nullptr || ntdll.statusToError == nullptr) return ERROR_PROC_NOT_FOUND;
  std::vector<BYTE> buffer(sizeof(RenameInformation) + name.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<RenameInformation*>(buffer.data());
  info->replaceIfExists = replace ? TRUE : FALSE;
  info->rootDirectory = folder.handle.Get();
  info->fileNameLength = static_cast<ULONG>(name.size() * sizeof(wchar_t));
  std::copy(name.begin(), name.end(), info->fileName);
  IO_STATUS_BLOCK status{};
  const LONG result = ntdll.setInformation(file, &status, info, static_cast<ULONG>(buffer.size()),
                                           kFileRenameInformation);
  return result < 0 ? ntdll.statusToError(result) : ERROR_SUCCESS;
}

}  // namespace

DWORD HoldFolder(const std::wstring& path, HeldFolder& folder, bool forRemoval) {
  folder.path = path;
  if (folder.path.empty() || folder.path.back() != L'\\') folder.path += L'\\';
  const std::wstring bare = folder.path.substr(0, folder.path.size() - 1);
  folder.handle.Reset(CreateFileW(bare.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_ADD_FILE |
                                                    FILE_ADD_SUBDIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL |
                                                    SYNCHRONIZE | (forRemoval ? DELETE : 0),
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!folder.handle || !GetFileInformationByHandle(folder.handle.Get(), &info)) {
    const DWORD error = GetLastError();
    folder.handle.Reset();
    return error;
  }
  if (IsLinkLevel(folder.handle.Get(), info.dwFileAttributes, bare)) {
    folder.handle.Reset();
    return ERROR_CANT_ACCESS_FILE;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    folder.handle.Reset();
    return ERROR_DIRECTORY;
  }
  folder.finalPath = FinalPath(folder.handle.Get());
  return ERROR_SUCCESS;
}

minilib::UniqueHandle OpenFileIn(const HeldFolder& folder, std::wstring_view name, FileUse use, DWORD& error) {
  const ACCESS_MASK access = use == FileUse::Read ? (GENERIC_READ | DELETE)
                                                  : (GENERIC_READ | GENERIC_WRITE | DELETE);
  minilib::UniqueHandle file;
  error = OpenRelative(folder, name, access, FILE_SHARE_READ, kFileOpen, kNonDirectory, file);
  if (error == ERROR_PATH_NOT_FOUND) error = ERROR_FILE_NOT_FOUND;
  if (error == ERROR_ACCESS_DENIED || error == 336 /* ERROR_DIRECTORY_NOT_SUPPORTED */) {
    // A folder under the name answers so to a file open.
    const DWORD attributes = GetFileAttributesW(Full(folder, name).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      error = ERROR_CANT_ACCESS_FILE;
    }
  }
  if (error != ERROR_SUCCESS) return {};
  if (!IsPlainFileHere(folder, file.Get(), name)) {
    error = ERROR_CANT_ACCESS_FILE;
    return {};
  }
  return file;
}

DWORD ClearName(const HeldFolder& folder, std::wstring_view name) {
  if (!IsNameInside(name)) return ERROR_INVALID_NAME;
  const std::wstring full = Full(folder, name);
  // What stands there, opened itself: Windows does not follow a link here.
  minilib::UniqueHandle entry;
  DWORD error = OpenRelative(folder, name, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             kFileOpen, 0, entry);
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return ERROR_SUCCESS;
  BY_HANDLE_FILE_INFORMATION info{};
  if (error == ERROR_SUCCESS && !GetFileInformationByHandle(entry.Get(), &info)) error = GetLastError();
  if (error != ERROR_SUCCESS) {
    MLOG_ERROR(kTagUtils) << "open " << full << " failed." << minilib::ErrorCode(error);
    return error;
  }
  const DWORD named = GetFileAttributesW(full.c_str());
  const bool nameIsLink = named != INVALID_FILE_ATTRIBUTES && (named & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  const bool handleIsLink = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  const bool isFolder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const std::wstring arrived = FinalPath(entry.Get());
  const bool arrivedHere = arrived.empty() || folder.finalPath.empty() ||
                           SameText(arrived, folder.finalPath + L'\\' + std::wstring(name));
  // Wine opens the target of a Unix symbolic link whatever the flags, and whatever is done
  // through that handle (delete, rename) is done to the target: such a handle is only
  // ever closed.
  const bool handleIsEntry = handleIsLink ? true : (!nameIsLink && arrivedHere);

  if (handleIsEntry && (handleIsLink || !isFolder)) {
    // A file, or a link itself (a junction or symbolic link goes, never its target).
    if (DeleteOpenFile(entry.Get(), full) == ERROR_SUCCESS) return ERROR_SUCCESS;
  } else if (handleIsEntry) {
    entry.Reset();
    std::vector<std::wstring> failed;
    if (RemoveDirectoryTree(full, failed, false) && GetFileAttributesW(full.c_str()) == INVALID_FILE_ATTRIBUTES) {
      return ERROR_SUCCESS;
    }
    error = OpenRelative(folder, name, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, kFileOpen,
                         0, entry);
    if (error != ERROR_SUCCESS) return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
  } else if (!isFolder) {
    // Wine's symbolic link to a file: a rename onto the name replaces the link itself
    // (the target of a rename is never followed), and the file renamed there is ours.
    entry.Reset();
    const std::wstring stand = AsideName(name);
    minilib::UniqueHandle standIn;
    error = OpenRelative(folder, stand, GENERIC_READ | DELETE, 0, kFileCreate, kNonDirectory, standIn);
    if (error == ERROR_SUCCESS) error = RenameHandle(folder, standIn.Get(), name, true);
    if (error == ERROR_SUCCESS) {
      MLOG_WARN(kTagUtils) << full << " is a link: replaced";
      return DeleteOpenFile(standIn.Get(), full);
    }
    if (standIn) (void)DeleteOpenFile(standIn.Get(), folder.path + stand);
    MLOG_ERROR(kTagUtils) << "replace " << full << " failed." << minilib::ErrorCode(error);
    return error;
  } else {
    // Wine's symbolic link to a folder: nothing through Win32 removes or renames the link
    // itself there, and every attempt would act on its target.
    MLOG_ERROR(kTagUtils) << "remove " << full << " failed." << minilib::ErrorCode(ERROR_CANT_ACCESS_FILE);
    return ERROR_CANT_ACCESS_FILE;
  }
  // A file or folder that would not go: out of the way under a name nobody expects.
  const std::wstring aside = AsideName(name);
  error = RenameHandle(folder, entry.Get(), aside, false);
  if (error == ERROR_SUCCESS) {
    MLOG_WARN(kTagUtils) << full << " could not be removed: moved aside to " << folder.path << aside;
    return ERROR_SUCCESS;
  }
  MLOG_ERROR(kTagUtils) << "remove " << full << " failed." << minilib::ErrorCode(error);
  return error;
}

minilib::UniqueHandle CreateFileIn(const HeldFolder& folder, std::wstring_view name, DWORD& error) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    error = ClearName(folder, name);
    if (error != ERROR_SUCCESS) return {};
    minilib::UniqueHandle file;
    error = OpenRelative(folder, name, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, kFileCreate,
                         kNonDirectory, file);
    if (error == ERROR_SUCCESS) return file;
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;  // taken meanwhile: clear again
  }
  MLOG_ERROR(kTagUtils) << "create " << Full(folder, name) << " failed." << minilib::ErrorCode(error);
  return {};
}

DWORD RenameInto(const HeldFolder& folder, HANDLE file, std::wstring_view name) {
  DWORD error = RenameHandle(folder, file, name, true);
  if (error != ERROR_SUCCESS) {
    // Something other than a file under the name (a folder, a link Wine will not replace).
    const DWORD cleared = ClearName(folder, name);
    if (cleared != ERROR_SUCCESS) return cleared;  // logged
    error = RenameHandle(folder, file, name, true);
  }
  if (error != ERROR_SUCCESS) {
    MLOG_ERROR(kTagUtils) << "rename to " << Full(folder, name) << " failed." << minilib::ErrorCode(error);
  }
  return error;
}

DWORD DeleteOpenFile(HANDLE file, const std::wstring& pathForLog) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (!SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof(disposition))) {
    const DWORD error = GetLastError();
    MLOG_ERROR(kTagUtils) << "delete " << pathForLog << " failed." << minilib::ErrorCode(error);
    return error;
  }
  return ERROR_SUCCESS;
}

namespace {

// The names in a folder, read through its handle.
bool ListNames(const HeldFolder& folder, std::vector<std::wstring>& names) {
  std::vector<BYTE> buffer(64 * 1024);
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  for (;;) {
    if (!GetFileInformationByHandleEx(folder.handle.Get(), kind, buffer.data(), static_cast<DWORD>(buffer.size()))) {
      const DWORD error = GetLastError();
      if (error == ERROR_NO_MORE_FILES) return true;
      MLOG_ERROR(kTagUtils) << "list " << folder.path << " failed." << minilib::ErrorCode(error);
      return false;
    }
    kind = FileIdBothDirectoryInfo;
    for (size_t offset = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + offset);
      const std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") names.push_back(name);
      if (entry->NextEntryOffset == 0) break;
      offset += entry->NextEntryOffset;
    }
  }
}

}  // namespace

bool RemoveHeldFolder(HeldFolder& folder) {
  std::vector<std::wstring> names;
  bool emptied = ListNames(folder, names);
  for (const std::wstring& name : names) {
    // A folder is entered only through a handle that is the folder itself, never a link's.
    HeldFolder child;
    BY_HANDLE_FILE_INFORMATION info{};
    if (OpenRelative(folder, name, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | DELETE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, kFileOpen, kDirectory, child.handle) == ERROR_SUCCESS &&
        GetFileInformationByHandle(child.handle.Get(), &info) &&
        !IsLinkLevel(child.handle.Get(), info.dwFileAttributes, Full(folder, name))) {
      child.path = Full(folder, name) + L'\\';
      child.finalPath = FinalPath(child.handle.Get());
      if (!RemoveHeldFolder(child)) emptied = false;
      continue;
    }
    child.handle.Reset();
    if (ClearName(folder, name) != ERROR_SUCCESS) emptied = false;  // logged
  }
  if (!emptied) {
    folder.handle.Reset();
    return false;
  }
  const DWORD error = DeleteOpenFile(folder.handle.Get(), folder.path);
  folder.handle.Reset();  // the folder goes as its last handle closes
  return error == ERROR_SUCCESS;
}

}  // namespace utils
