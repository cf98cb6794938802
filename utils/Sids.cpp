/*
 * Turns SIDs into their "S-1-..." text and classifies them against this process's user and default
 * owner. Those two are read from the process token once and kept for the life of the process.
 */
#include "utils/Sids.h"

#include <sddl.h>

#include <vector>

#include "minilib/StringConvert.h"

namespace utils {
namespace {

std::string TokenSid(HANDLE token, TOKEN_INFORMATION_CLASS what) {
  DWORD size = 0;
  ::GetTokenInformation(token, what, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<BYTE> buffer(size);
  if (!::GetTokenInformation(token, what, buffer.data(), size, &size)) return {};
  // Only TokenUser and TokenOwner are ever passed, so the buffer holds one of these two layouts.
  PSID sid = what == TokenUser ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid
                               : reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
  return minilib::WideToUtf8(SidText(sid));
}

}  // namespace

std::wstring SidText(PSID sid) {
  if (sid == nullptr || !::IsValidSid(sid)) return {};
  LPWSTR text = nullptr;
  if (!::ConvertSidToStringSidW(sid, &text)) return {};
  // The text is LocalAlloc memory, so owned frees it after it is copied into the returned string.
  UniqueLocalMemory owned(text);
  return std::wstring(text);
}

const RunningSids& ProcessSids() {
  // A function-local static is initialised once, even across threads. If the token cannot be
  // opened, both SIDs stay empty for good.
  static const RunningSids sids = [] {
    RunningSids found;
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return found;
    minilib::UniqueHandle token(raw);
    found.user = TokenSid(token.Get(), TokenUser);
    found.defaultOwner = TokenSid(token.Get(), TokenOwner);
    return found;
  }();
  return sids;
}

OwnerKind ClassifySid(PSID sid) { return ClassifyOwner(minilib::WideToUtf8(SidText(sid)), ProcessSids()); }

}  // namespace utils
