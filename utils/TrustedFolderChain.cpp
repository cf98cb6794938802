/*
 * Walks a path level by level from its drive root, opening each level and judging its owner,
 * rights and kind. Secure keeps every level's handle in held_, so the chain stays fixed while
 * used, and ends by holding the last level in leaf_. Levels under base are only checked. Levels of
 * owned are created with a protective descriptor when missing; when untrusted, they are renamed
 * aside under a random suffix and created again. ReplaceLeaf reuses the base_, owned_ and users_
 * saved by Secure. CheckExisting runs the same checks but holds nothing.
 */
#include "utils/TrustedFolderChain.h"

#include "minilib/Log.h"
#include "minilib/LogTags.h"
#include "minilib/StringConvert.h"
#include "utils/FolderTrustProbe.h"
#include "utils/SecureRandom.h"

namespace utils {
namespace {

// Splits on both kinds of slash and drops empty pieces. For example, "a\\\\b/" gives {"a","b"},
// and "" gives no levels.
std::vector<std::wstring> Levels(const std::wstring& relative) {
  std::vector<std::wstring> levels;
  size_t start = 0;
  while (start < relative.size()) {
    size_t end = relative.find_first_of(L"\\/", start);
    if (end == std::wstring::npos) end = relative.size();
    if (end > start) levels.push_back(relative.substr(start, end - start));
    start = end + 1;
  }
  return levels;
}

// Only a letter, a colon and a backslash match, so UNC and device paths never do.
bool IsDriveRoot(const std::wstring& path) {
  return path.size() == 3 && path[1] == L':' && path[2] == L'\\' &&
         ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
}

enum class LevelState { Missing, Trusted, Untrusted };

struct LevelCheck {
  LevelState state = LevelState::Missing;
  std::string reason;
  DWORD error = ERROR_SUCCESS;
  // The handle arrived at a link's target although told not to follow it (Wine): nothing
  // done through it, or by the name, would act on the link itself.
  bool reachedTarget = false;
  minilib::UniqueHandle handle;
};

LevelCheck CheckLevel(const std::wstring& path) {
  LevelCheck check;
  check.handle = OpenFolderLevel(path);
  if (!check.handle) {
    check.error = GetLastError();
    // A missing level or parent counts as Missing, with no reason. Any other open failure counts
    // as untrusted.
    if (check.error == ERROR_FILE_NOT_FOUND || check.error == ERROR_PATH_NOT_FOUND) return check;
    check.state = LevelState::Untrusted;
    check.reason = "it cannot be opened (error code: " + std::to_string(check.error) + ")";
    return check;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  FolderFacts facts;
  if (!GetFileInformationByHandle(check.handle.Get(), &info) || !ReadFolderFacts(check.handle.Get(), path, facts)) {
    check.error = GetLastError();
    check.state = LevelState::Untrusted;
    check.reason = "its owner and rights cannot be read";
    return check;
  }
  // The probe saw a reparse point, but the opened handle's own attributes show none: the open went
  // through to the target.
  check.reachedTarget = facts.isReparsePoint && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
  const FolderVerdict verdict = JudgeFolderLevel(facts);
  if (!verdict.trusted) {
    check.state = LevelState::Untrusted;
    check.reason = verdict.reason;
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    check.state = LevelState::Untrusted;
    check.reason = "it is not a folder";
  } else {
    check.state = LevelState::Trusted;
  }
  return check;
}

std::wstring AsidePath(const std::wstring& path) {
  uint64_t random = 0;
  // If the generator fails, the tick count mixed with the process id in the high 32 bits serves as
  // the fallback value.
  if (!FillRandom(&random, sizeof(random))) random = GetTickCount64() ^ (uint64_t{GetCurrentProcessId()} << 32);
  wchar_t suffix[32];
  // Sixteen hex digits follow, e.g. a value of 1 gives ".untrusted-0000000000000001". That is 27
  // characters plus the terminator, which fits in 32.
  wsprintfW(suffix, L".untrusted-%08lx%08lx", static_cast<unsigned long>(random >> 32),
            static_cast<unsigned long>(random & 0xffffffffu));
  return path + suffix;
}

DWORD Refuse(const std::wstring& path, const std::string& why, DWORD error) {
  MLOG_ERROR(kTagUtils) << "folder " << path << " is not trusted (" << minilib::Utf8ToWide(why)
                        << ") and cannot be replaced." << minilib::ErrorCode(error);
  return error;
}

// Creates the level anew with the protection and checks what was made.
DWORD CreateLevel(const std::wstring& path, ProtectedFolderSecurity& security, LevelCheck& check) {
  if (!CreateDirectoryW(path.c_str(), security.Attributes())) {
    const DWORD error = GetLastError();
    MLOG_ERROR(kTagUtils) << "create directory " << path << " failed." << minilib::ErrorCode(error);
    return error;
  }
  if (const DWORD error = security.ApplyTo(path); error != ERROR_SUCCESS) return error;  // logged
  // The created level is checked like any found one, and its handle becomes the held one. If the
  // result is not trusted and no error code was recorded, the level is refused with
  // ERROR_ACCESS_DENIED.
  check = CheckLevel(path);
  if (check.state != LevelState::Trusted) {
    return Refuse(path, check.reason, check.error != ERROR_SUCCESS ? check.error : ERROR_ACCESS_DENIED);
  }
  return ERROR_SUCCESS;
}

}  // namespace

DWORD TrustedFolderChain::CheckExisting(const std::wstring& path, std::wstring& why, bool upToMissing) {
  // The path must start with "X:\". For example, "C:\a\b" checks "C:\a" and then "C:\a\b"; the
  // root itself is never checked.
  if (path.size() < 3 || !IsDriveRoot(path.substr(0, 3))) {
    why = path + L": not a local path";
    return ERROR_BAD_PATHNAME;
  }
  std::wstring level = path.substr(0, 3);
  for (const std::wstring& name : Levels(path.substr(3))) {
    level += name;
    const LevelCheck check = CheckLevel(level);
    // The first missing level ends the walk with success, and deeper levels go unchecked.
    if (check.state == LevelState::Missing && upToMissing) return ERROR_SUCCESS;
    if (check.state != LevelState::Trusted) {
      why = level + L": " + (check.state == LevelState::Missing ? L"it does not exist"
                                                               : minilib::Utf8ToWide(check.reason));
      return check.state == LevelState::Missing ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED;
    }
    level += L'\\';
  }
  return ERROR_SUCCESS;
}

DWORD TrustedFolderChain::ReplaceLeaf() {
  std::wstring leaf = leaf_.path;
  // With no owned levels, the leaf is the base itself, which must not be moved. A leaf path
  // shorter than two characters, such as the empty one before any Secure, is refused too.
  if (Levels(owned_).empty() || leaf.size() < 2) {
    MLOG_ERROR(kTagUtils) << "folder " << leaf << " cannot be replaced." << minilib::ErrorCode(ERROR_ACCESS_DENIED);
    return ERROR_ACCESS_DENIED;
  }
  leaf.pop_back();  // the trailing backslash
  // All handles are closed before the rename, since handles held open on the folder could block
  // moving it.
  held_.clear();
  leaf_ = HeldFolder{};
  const std::wstring aside = AsidePath(leaf);
  if (!MoveFileExW(leaf.c_str(), aside.c_str(), 0)) {
    const DWORD error = GetLastError();
    MLOG_ERROR(kTagUtils) << "move " << leaf << " aside failed." << minilib::ErrorCode(error);
    return error;
  }
  MLOG_WARN(kTagUtils) << "folder " << leaf << " holds what cannot be removed: moved aside to " << aside;
  // Secure runs again from the start with the saved arguments, so the now-missing leaf is created
  // fresh and the whole chain is held again.
  return Secure(base_, owned_, users_);
}

DWORD TrustedFolderChain::Secure(const std::wstring& base, const std::wstring& owned, UsersMay users) {
  // State is reset first, so a failed call leaves nothing held while the saved arguments still
  // allow ReplaceLeaf to retry.
  held_.clear();
  leaf_ = HeldFolder{};
  base_ = base;
  owned_ = owned;
  users_ = users;
  std::wstring level = base;
  // The trailing backslash is added so that "C:" becomes "C:\" and can pass the root check.
  if (level.empty() || level.back() != L'\\') level += L'\\';
  if (level.size() < 3 || !IsDriveRoot(level.substr(0, 3))) {
    MLOG_ERROR(kTagUtils) << "folder " << level << " is not a local path." << minilib::ErrorCode(ERROR_BAD_PATHNAME);
    return ERROR_BAD_PATHNAME;
  }
  // The given levels above what the program owns: checked and held, never changed.
  std::wstring path = level.substr(0, 3);
  for (const std::wstring& name : Levels(level.substr(3))) {
    path += name;
    LevelCheck check = CheckLevel(path);
    if (check.state != LevelState::Trusted) {
      const std::string why = check.state == LevelState::Missing ? "it does not exist" : check.reason;
      MLOG_ERROR(kTagUtils) << "folder " << path << " is not trusted (" << minilib::Utf8ToWide(why)
                            << ")." << minilib::ErrorCode(ERROR_ACCESS_DENIED);
      return ERROR_ACCESS_DENIED;
    }
    held_.push_back(std::move(check.handle));
    path += L'\\';
  }

  ProtectedFolderSecurity security(users);
  // A null Attributes() means the descriptor could not be built, so the last error is returned.
  if (security.Attributes() == nullptr) return GetLastError();  // logged
  for (const std::wstring& name : Levels(owned)) {
    path += name;
    LevelCheck check = CheckLevel(path);
    if (check.state == LevelState::Untrusted) {
      // The open reached a link's target, so renaming by name would act on the target and not on
      // the link. The level is refused instead.
      if (check.reachedTarget) return Refuse(path, check.reason + "; the system follows it", ERROR_CANT_ACCESS_FILE);
      // Our own handle is closed so that it cannot block the rename.
      check.handle.Reset();
      const std::wstring aside = AsidePath(path);
      // A junction or symbolic link is renamed itself, never its target.
      if (!MoveFileExW(path.c_str(), aside.c_str(), 0)) return Refuse(path, check.reason, GetLastError());
      MLOG_WARN(kTagUtils) << "folder " << path << " is not trusted (" << minilib::Utf8ToWide(check.reason)
                           << "): moved aside to " << aside;
      // Once the level is moved aside, it is treated as missing, so the next step creates it.
      check.state = LevelState::Missing;
    }
    if (check.state == LevelState::Missing) {
      if (const DWORD error = CreateLevel(path, security, check); error != ERROR_SUCCESS) return error;
    }
    held_.push_back(std::move(check.handle));
    path += L'\\';
  }
  // Here path ends with a backslash after the last owned level.
  if (const DWORD error = HoldFolder(path, leaf_); error != ERROR_SUCCESS) {
    MLOG_ERROR(kTagUtils) << "open " << path << " failed." << minilib::ErrorCode(error);
    return error;
  }
  return ERROR_SUCCESS;
}

}  // namespace utils
