#include "VXMacID/SeqIDGenerator.h"

#include <cstring>

#include "VXMacID/MachineGuid.h"
#include "VXMacID/MachineId.h"
#include "VXMacID/SharedBlockHome.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"

namespace VXMacID {

bool CSeqIDGenerator::Generate(uint8_t* id, IdOutcome* outcome) {
  // Without any shared block this copy computes alone, in a block of its own.
  SharedIdBlock own{};
  SharedIdBlock* block = ProcessIdBlock();
  MachineId result{};
  const IdOutcome how = ObtainSharedId(
      block ? *block : own, [](uint8_t* out) { ComputeMachineId(out); }, SystemWaitClock(), kIdWaitLimitMs, result);
  std::memcpy(id, result.data(), result.size());
  if (outcome) *outcome = how;
  return true;
}

std::string GetMachineGuidText() {
  MachineId id{};
  IdOutcome how = IdOutcome::Computed;
  CSeqIDGenerator().Generate(id.data(), &how);
  const std::string text = IdText(id);
  MLOG_INFO(kTagReport) << "machine id: " << text << " (" << OutcomeText(how) << ")";
  return text;
}

}  // namespace VXMacID
