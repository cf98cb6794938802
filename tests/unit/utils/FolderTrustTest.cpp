#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "utils/FolderTrust.h"

namespace {

using utils::AceType;
using utils::FolderAce;
using utils::FolderFacts;
using utils::Principal;

constexpr uint32_t kFullControl = 0x001f01ff;
constexpr uint32_t kReadAndExecute = 0x001200a9;
constexpr uint32_t kModify = 0x001301bf;
constexpr uint8_t kOici = utils::kAceObjectInherit | utils::kAceContainerInherit;
constexpr uint8_t kInheritOnly = kOici | utils::kAceInheritOnly;

FolderAce Allow(Principal who, uint32_t mask, uint8_t flags = kOici) {
  return {AceType::Allow, who, mask, flags, "S-1-5-test"};
}

// What Wine reports for every folder: owned by the prefix's user, SYSTEM and that user at
// full control, Everyone read and execute.
FolderFacts WineFolder() {
  FolderFacts facts;
  facts.owner = Principal::RunningUser;
  facts.dacl = {Allow(Principal::System, kFullControl), Allow(Principal::RunningUser, kFullControl),
                Allow(Principal::Other, kReadAndExecute)};
  return facts;
}

// A folder made under a drive root with inherited security.
FolderFacts DriveRootChild() {
  FolderFacts facts;
  facts.owner = Principal::Administrators;
  facts.dacl = {Allow(Principal::Administrators, kFullControl, kOici | utils::kAceInherited),
                Allow(Principal::System, kFullControl, kOici | utils::kAceInherited),
                Allow(Principal::Other, kReadAndExecute, kOici | utils::kAceInherited),
                Allow(Principal::Other, kModify, utils::kAceInherited),
                Allow(Principal::Owner, 0x10000000, kInheritOnly | utils::kAceInherited)};
  return facts;
}

FolderFacts AdministratorsOnly() {
  FolderFacts facts;
  facts.owner = Principal::Administrators;
  facts.daclProtected = true;
  facts.dacl = {Allow(Principal::System, kFullControl), Allow(Principal::Administrators, kFullControl)};
  return facts;
}

template <typename Change>
FolderFacts With(FolderFacts facts, Change change) {
  change(facts);
  return facts;
}

TEST(FolderTrust, OnlyFoldersOthersCannotChangeAreTrusted) {
  struct Case {
    const char* name;
    FolderFacts facts;
    bool trusted;
    const char* reason;  // part of the reason text
  };
  const Case cases[] = {
      {"Wine's folder", WineFolder(), true, ""},
      {"administrators only", AdministratorsOnly(), true, ""},
      {"Users read and list", With(AdministratorsOnly(), [](FolderFacts& f) {
         f.dacl.push_back(Allow(Principal::Other, kReadAndExecute));
       }), true, ""},
      {"owned by TrustedInstaller", With(WineFolder(), [](FolderFacts& f) { f.owner = Principal::TrustedInstaller; }),
       true, ""},
      {"owned by SYSTEM", With(WineFolder(), [](FolderFacts& f) { f.owner = Principal::System; }), true, ""},
      {"empty DACL", With(AdministratorsOnly(), [](FolderFacts& f) { f.dacl.clear(); }), true, ""},
      {"a deny ACE takes rights away", With(AdministratorsOnly(), [](FolderFacts& f) {
         f.dacl.push_back({AceType::Deny, Principal::Other, kFullControl, kOici, "S-1-1-0"});
       }), true, ""},
      {"CREATOR OWNER full control for what is made inside", With(AdministratorsOnly(), [](FolderFacts& f) {
         f.dacl.push_back(Allow(Principal::Owner, 0x10000000, kInheritOnly));
       }), true, ""},
      {"Users may create files in subfolders only", With(AdministratorsOnly(), [](FolderFacts& f) {
         f.dacl.push_back(Allow(Principal::Other, 0x00000002, kInheritOnly));
       }), true, ""},
      {"Users may traverse, read attributes and synchronise", With(AdministratorsOnly(), [](FolderFacts& f) {
         f.dacl.push_back(Allow(Principal::Other, 0x00100020 | 0x80 | 0x8 | 0x1, kOici));
       }), true, ""},
      {"reparse point", With(AdministratorsOnly(), [](FolderFacts& f) { f.isReparsePoint = true; }), false,
       "reparse point"},
      {"owned by another user", With(AdministratorsOnly(), [](FolderFacts& f) {
         f.owner = Principal::Other;
         f.ownerText = "S-1-5-21-1-2-3-1001";
       }), false, "owner S-1-5-21-1-2-3-1001 is not trusted"},
      {"owned by CREATOR OWNER placeholder", With(AdministratorsOnly(), [](FolderFacts& f) {
         f.owner = Principal::Owner;
       }), false, "owner an unknown account is not trusted"},
      {"NULL DACL", With(AdministratorsOnly(), [](FolderFacts& f) { f.hasDacl = false; }), false, "no DACL"},
      {"inherited under a drive root: Authenticated Users modify", DriveRootChild(), false, "(access 0x00010116)"},
  };
  for (const Case& c : cases) {
    const utils::FolderVerdict verdict = utils::JudgeFolderLevel(c.facts);
    EXPECT_EQ(verdict.trusted, c.trusted) << c.name;
    EXPECT_NE(verdict.reason.find(c.reason), std::string::npos) << c.name << ": " << verdict.reason;
    EXPECT_EQ(verdict.reason.empty(), c.trusted) << c.name;
  }
}

// Each right that lets another account plant, swap or take over entries is enough on
// its own; the ACE applies to the folder whether or not it is also inherited.
TEST(FolderTrust, EveryWriteRightOfAnotherAccountIsRefused) {
  const uint32_t rights[] = {0x2, 0x4, 0x10, 0x40, 0x100, 0x10000, 0x40000, 0x80000, 0x10000000, 0x40000000};
  const uint8_t flags[] = {0, kOici, utils::kAceContainerInherit, utils::kAceInherited};
  for (uint32_t right : rights) {
    for (uint8_t flag : flags) {
      FolderFacts facts = AdministratorsOnly();
      facts.dacl.push_back({AceType::Allow, Principal::Other, right | kReadAndExecute, flag, "S-1-5-32-545"});
      const utils::FolderVerdict verdict = utils::JudgeFolderLevel(facts);
      EXPECT_FALSE(verdict.trusted) << std::hex << right << " flags " << int{flag};
      EXPECT_NE(verdict.reason.find("S-1-5-32-545 may change it"), std::string::npos) << verdict.reason;
      // The same right for a trusted principal is fine.
      for (Principal trusted : {Principal::Administrators, Principal::System, Principal::TrustedInstaller,
                                Principal::RunningUser, Principal::Owner}) {
        facts.dacl.back().who = trusted;
        EXPECT_TRUE(utils::JudgeFolderLevel(facts).trusted) << std::hex << right;
      }
    }
  }
}

TEST(FolderTrust, AdministratorsOnlyDaclIsExactlyThePerRunFoldersOne) {
  struct Case {
    const char* name;
    FolderFacts facts;
    bool matches;
  };
  const Case cases[] = {
      {"as created", AdministratorsOnly(), true},
      {"Wine's folder", WineFolder(), false},
      {"not protected", With(AdministratorsOnly(), [](FolderFacts& f) { f.daclProtected = false; }), false},
      {"NULL DACL", With(AdministratorsOnly(), [](FolderFacts& f) { f.hasDacl = false; }), false},
      {"one more ACE", With(AdministratorsOnly(), [](FolderFacts& f) {
         f.dacl.push_back(Allow(Principal::Other, kReadAndExecute));
       }), false},
      {"one ACE only", With(AdministratorsOnly(), [](FolderFacts& f) { f.dacl.pop_back(); }), false},
      {"order swapped", With(AdministratorsOnly(), [](FolderFacts& f) { std::swap(f.dacl[0], f.dacl[1]); }), false},
      {"less than full control", With(AdministratorsOnly(), [](FolderFacts& f) { f.dacl[1].mask = kModify; }), false},
      {"not inherited by files", With(AdministratorsOnly(), [](FolderFacts& f) {
         f.dacl[0].flags = utils::kAceContainerInherit;
       }), false},
      {"a deny ACE", With(AdministratorsOnly(), [](FolderFacts& f) { f.dacl[1].type = AceType::Deny; }), false},
      {"another account", With(AdministratorsOnly(), [](FolderFacts& f) { f.dacl[1].who = Principal::RunningUser; }),
       false},
  };
  for (const Case& c : cases) EXPECT_EQ(utils::IsAdministratorsOnlyDacl(c.facts), c.matches) << c.name;
}

// A left-over is emptied with administrator rights only when it has the security the
// program gave it: any folder a user made (their own owner, their own DACL) is skipped.
TEST(FolderTrust, RunFolderIsOnlyWhatTheProgramMade) {
  FolderFacts wine = WineFolder();
  wine.dacl[2].whoText = "S-1-1-0";
  struct Case {
    const char* name;
    FolderFacts facts;
    bool taken;
    const char* reason;
  };
  const Case cases[] = {
      {"administrators only", AdministratorsOnly(), true, ""},
      {"owned by SYSTEM", With(AdministratorsOnly(), [](FolderFacts& f) { f.owner = Principal::System; }), true, ""},
      {"Wine's descriptor", wine, true, ""},
      {"Wine's descriptor, another owner", With(wine, [](FolderFacts& f) { f.owner = Principal::Administrators; }),
       false, "not those of a run folder"},
      {"Wine's descriptor, Users instead of Everyone", With(wine, [](FolderFacts& f) { f.dacl[2].whoText = "S-1-5-32-545"; }),
       false, "not those of a run folder"},
      {"Wine's descriptor plus one ACE", With(wine, [](FolderFacts& f) {
         f.dacl.push_back(Allow(Principal::Other, kReadAndExecute));
       }), false, "not those of a run folder"},
      {"a user's folder", With(AdministratorsOnly(), [](FolderFacts& f) {
         f.owner = Principal::Other;
         f.ownerText = "S-1-5-21-1-2-3-1001";
       }), false, "owner S-1-5-21-1-2-3-1001 is not trusted"},
      {"administrators only, not protected", With(AdministratorsOnly(), [](FolderFacts& f) { f.daclProtected = false; }),
       false, "not those of a run folder"},
      {"Users may read", With(AdministratorsOnly(), [](FolderFacts& f) {
         f.dacl.push_back(Allow(Principal::Other, kReadAndExecute));
       }), false, "not those of a run folder"},
      {"a link", With(AdministratorsOnly(), [](FolderFacts& f) { f.isReparsePoint = true; }), false, "reparse point"},
  };
  for (const Case& c : cases) {
    const utils::FolderVerdict verdict = utils::JudgeRunFolder(c.facts);
    EXPECT_EQ(verdict.trusted, c.taken) << c.name;
    EXPECT_NE(verdict.reason.find(c.reason), std::string::npos) << c.name << ": " << verdict.reason;
  }
}

}  // namespace
