// Whether an elevated program may work inside a folder level: a pure rule over what was
// read from the folder's handle (utils/FolderTrustProbe.h reads it), so that the same rule
// is tested natively and under Wine, which neither keeps nor enforces ACLs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace utils {

// Who an owner or an ACE names, as far as trust is concerned.
enum class Principal {
  Administrators,
  System,
  TrustedInstaller,
  RunningUser,  // the account this program runs as
  // CREATOR OWNER and OWNER RIGHTS: stand for the owner, who must be trusted anyway.
  Owner,
  Other,
};

enum class AceType { Allow, Deny };

// ACE flags as the system stores them (only these matter here).
inline constexpr uint8_t kAceObjectInherit = 0x01;
inline constexpr uint8_t kAceContainerInherit = 0x02;
inline constexpr uint8_t kAceInheritOnly = 0x08;
inline constexpr uint8_t kAceInherited = 0x10;

struct FolderAce {
  AceType type = AceType::Allow;
  Principal who = Principal::Other;
  uint32_t mask = 0;
  uint8_t flags = 0;
  std::string whoText;  // the SID as text, for the log
};

// One existing folder level as read through a handle that did not follow a link.
struct FolderFacts {
  bool isReparsePoint = false;
  Principal owner = Principal::Other;
  std::string ownerText;  // the SID as text, for the log
  bool hasDacl = true;     // false: a NULL DACL, which grants everyone everything
  bool daclProtected = false;
  std::vector<FolderAce> dacl;
};

struct FolderVerdict {
  bool trusted = false;
  std::string reason;  // why not, for the log; empty when trusted
};

// Access that lets its holder put, replace or remove entries in a folder, change its
// attributes (a reparse point among them) or take it over.
inline constexpr uint32_t kFolderWriteAccess = 0x00000002u     // FILE_ADD_FILE
                                               | 0x00000004u   // FILE_ADD_SUBDIRECTORY
                                               | 0x00000010u   // FILE_WRITE_EA
                                               | 0x00000040u   // FILE_DELETE_CHILD
                                               | 0x00000100u   // FILE_WRITE_ATTRIBUTES
                                               | 0x00010000u   // DELETE
                                               | 0x00040000u   // WRITE_DAC
                                               | 0x00080000u   // WRITE_OWNER
                                               | 0x10000000u   // GENERIC_ALL
                                               | 0x40000000u;  // GENERIC_WRITE

// Trusted: not a reparse point, owned by a trusted principal, and no ACE that applies to
// the folder itself grants write access (kFolderWriteAccess) to anyone but the trusted
// principals. Inherit-only ACEs are left out (they apply only to what is created inside);
// deny ACEs only take rights away.
FolderVerdict JudgeFolderLevel(const FolderFacts& facts);

// The DACL the per-run folder is created with and nothing else: protected, full control
// (FILE_ALL_ACCESS) for SYSTEM and Administrators, inherited by files and folders, in that
// order.
bool IsAdministratorsOnlyDacl(const FolderFacts& facts);

// Whether a folder may be taken for a per-run folder this program made (and so emptied
// and removed with administrator rights): trusted by JudgeFolderLevel, owned by a trusted
// principal, and with the administrators-only DACL it was made with. Wine keeps no DACL
// and reports for every folder it made with the program's user as owner: SYSTEM and that
// user at full control, Everyone (S-1-1-0) read and execute, all inherited; that exact
// descriptor is taken too. A standard user cannot make a folder owned by another account,
// so neither form can come from one.
FolderVerdict JudgeRunFolder(const FolderFacts& facts);

}  // namespace utils
