#include "utils/ObjectOwner.h"

#include <gtest/gtest.h>

namespace {

using utils::NamedObjectFound;
using utils::NamedObjectUse;
using utils::OwnerKind;

// Wine's: the prefix's user, and the default owner its processes stamp on what they make.
const utils::RunningSids kRunning{"S-1-5-21-0-0-0-1000", "S-1-5-21-0-0-0-513"};

TEST(ObjectOwner, OwnersAreClassifiedBySid) {
  struct Case {
    const char* sid;
    OwnerKind kind;
    bool trusted;
  };
  const Case cases[] = {
      {"S-1-5-32-544", OwnerKind::Administrators, true},
      {"S-1-5-18", OwnerKind::System, true},
      {"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", OwnerKind::TrustedInstaller, true},
      {"S-1-5-21-0-0-0-1000", OwnerKind::RunningUser, true},
      {"S-1-5-21-0-0-0-513", OwnerKind::RunningUser, true},
      // Another user of the machine, Users, Everyone, a service, or no owner at all.
      {"S-1-5-21-0-0-0-1001", OwnerKind::Other, false},
      {"S-1-5-21-0-0-0-10000", OwnerKind::Other, false},
      {"S-1-5-32-545", OwnerKind::Other, false},
      {"S-1-1-0", OwnerKind::Other, false},
      {"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478465", OwnerKind::Other, false},
      {"S-1-5-32-5440", OwnerKind::Other, false},
      {"s-1-5-32-544x", OwnerKind::Other, false},
      {"", OwnerKind::Other, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utils::ClassifyOwner(c.sid, kRunning), c.kind) << c.sid;
    EXPECT_EQ(utils::IsTrustedOwner(utils::ClassifyOwner(c.sid, kRunning)), c.trusted) << c.sid;
  }
}

TEST(ObjectOwner, AnUnknownRunningAccountMatchesNothing) {
  const utils::RunningSids unknown{};
  EXPECT_EQ(utils::ClassifyOwner("S-1-5-21-0-0-0-1000", unknown), OwnerKind::Other);
  EXPECT_EQ(utils::ClassifyOwner("", unknown), OwnerKind::Other);
  EXPECT_EQ(utils::ClassifyOwner("S-1-5-32-544", unknown), OwnerKind::Administrators);
}

TEST(ObjectOwner, AnExistingObjectIsUsedOnlyWhenATrustedOwnerMadeIt) {
  struct Case {
    NamedObjectFound found;
    OwnerKind owner;
    NamedObjectUse use;
  };
  const Case cases[] = {
      {NamedObjectFound::Created, OwnerKind::Other, NamedObjectUse::Own},  // its owner is this process
      {NamedObjectFound::Existing, OwnerKind::Administrators, NamedObjectUse::Shared},
      {NamedObjectFound::Existing, OwnerKind::System, NamedObjectUse::Shared},
      {NamedObjectFound::Existing, OwnerKind::TrustedInstaller, NamedObjectUse::Shared},
      {NamedObjectFound::Existing, OwnerKind::RunningUser, NamedObjectUse::Shared},
      {NamedObjectFound::Existing, OwnerKind::Other, NamedObjectUse::Untrusted},
      {NamedObjectFound::AccessDenied, OwnerKind::Administrators, NamedObjectUse::Unopenable},
      {NamedObjectFound::AccessDenied, OwnerKind::Other, NamedObjectUse::Unopenable},
      {NamedObjectFound::Failed, OwnerKind::RunningUser, NamedObjectUse::Failed},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utils::DecideNamedObject(c.found, c.owner), c.use)
        << static_cast<int>(c.found) << " " << utils::OwnerKindText(c.owner);
  }
}

}  // namespace
