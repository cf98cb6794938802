/*
 * Decides, from folder facts that were already read, whether a folder level may be trusted, and
 * gives a log reason when it may not. JudgeFolderLevel checks for a link, checks the owner, and
 * looks for write-granting allow ACEs. JudgeRunFolder calls it first and then also demands one of
 * two exact DACL shapes: the administrators-only one, or the descriptor Wine reports.
 */
#include "utils/FolderTrust.h"

#include <cstdio>

namespace utils {
namespace {

bool IsTrusted(Principal who) {
  return who == Principal::Administrators || who == Principal::System || who == Principal::TrustedInstaller ||
         who == Principal::RunningUser;
}

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(value));
  return text;
}

std::string Named(const std::string& text) { return text.empty() ? std::string("an unknown account") : text; }

}  // namespace

FolderVerdict JudgeFolderLevel(const FolderFacts& facts) {
  if (facts.isReparsePoint) return {false, "it is a reparse point"};
  if (!IsTrusted(facts.owner)) return {false, "its owner " + Named(facts.ownerText) + " is not trusted"};
  if (!facts.hasDacl) return {false, "it has no DACL: everyone may change it"};
  for (const FolderAce& ace : facts.dacl) {
    // Deny ACEs only remove rights, and inherit-only ones do not touch the folder itself, so
    // neither kind can make it untrusted.
    if (ace.type != AceType::Allow || (ace.flags & kAceInheritOnly) != 0) continue;
    if (IsTrusted(ace.who) || ace.who == Principal::Owner) continue;
    // Only the write bits are reported: an Other ACE with mask 0x00000006 gives "... may change it
    // (access 0x00000006)". The first such ACE ends the search.
    if (const uint32_t granted = ace.mask & kFolderWriteAccess; granted != 0) {
      return {false, Named(ace.whoText) + " may change it (access " + Hex(granted) + ")"};
    }
  }
  return {true, {}};
}

bool IsAdministratorsOnlyDacl(const FolderFacts& facts) {
  constexpr uint32_t kFileAllAccess = 0x001f01ffu;
  constexpr uint8_t kInheritBoth = kAceObjectInherit | kAceContainerInherit;
  // Only an exact match passes: a third ACE, a reversed order, an unprotected DACL or an inherited
  // copy (the kAceInherited flag makes flags differ) all fail.
  if (!facts.hasDacl || !facts.daclProtected || facts.dacl.size() != 2) return false;
  const Principal expected[] = {Principal::System, Principal::Administrators};
  for (size_t i = 0; i < 2; ++i) {
    const FolderAce& ace = facts.dacl[i];
    if (ace.type != AceType::Allow || ace.who != expected[i] || ace.mask != kFileAllAccess ||
        ace.flags != kInheritBoth) {
      return false;
    }
  }
  return true;
}

namespace {

bool IsWineDefaultDacl(const FolderFacts& facts) {
  constexpr uint8_t kInheritBoth = kAceObjectInherit | kAceContainerInherit;
  if (facts.owner != Principal::RunningUser || !facts.hasDacl || facts.dacl.size() != 3) return false;
  const auto is = [](const FolderAce& ace, Principal who, uint32_t mask) {
    return ace.type == AceType::Allow && ace.who == who && ace.mask == mask && ace.flags == kInheritBoth;
  };
  return is(facts.dacl[0], Principal::System, 0x001f01ffu) && is(facts.dacl[1], Principal::RunningUser, 0x001f01ffu) &&
         is(facts.dacl[2], Principal::Other, 0x001200a9u) && facts.dacl[2].whoText == "S-1-1-0";
}

}  // namespace

FolderVerdict JudgeRunFolder(const FolderFacts& facts) {
  FolderVerdict verdict = JudgeFolderLevel(facts);
  if (!verdict.trusted) return verdict;
  if (!IsAdministratorsOnlyDacl(facts) && !IsWineDefaultDacl(facts)) {
    return {false, "its rights are not those of a run folder"};
  }
  return verdict;
}

}  // namespace utils
