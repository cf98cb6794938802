/*
 * Obtains the identifier through the block shared by this program's running copies, or through a
 * block local to the call when none is usable. It then renders the identifier as text for the
 * usage report. Each copy that computes reads the hardware and opens the profile itself.
 */
#include "VXMacID/SeqIDGenerator.h"

#include <cstring>

#include "VXMacID/MachineGuid.h"
#include "VXMacID/MachineId.h"
#include "VXMacID/SharedBlockHome.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"

namespace VXMacID {

bool CSeqIDGenerator::Generate(uint8_t* id, IdOutcome* outcome) {
  // Without a shared block of its own program's copies this copy computes alone, in a
  // block of its own.
  SharedIdBlock own{};
  // nullptr when the region could not be had or is not trusted. The zeroed local block then has
  // state 0 (empty), so ObtainSharedId claims it at once and computes, giving Computed.
  SharedIdBlock* block = ProcessIdBlock();
  MachineId result{};
  const IdResult how = ObtainSharedId(
      block ? *block : own, [](uint8_t* out) { ComputeMachineId(ReadHardware(), OpenIdProfile(), out); },
      SystemWaitClock(), kIdWaitLimitMs, result);
  // Only a take-over after the wait is worth a warning; sharing and a first computation are
  // routine.
  if (how.outcome == IdOutcome::ComputedAfterWaiting) {
    MLOG_WARN(kTagReport) << "machine id not shared after waiting " << static_cast<unsigned>(how.waitedMs)
                          << " ms (block state " << static_cast<unsigned>(how.lastState) << "): computed by this copy";
  }
  std::memcpy(id, result.data(), result.size());
  if (outcome) *outcome = how.outcome;
  return true;
}

std::string GetMachineGuidText() {
  MachineId id{};
  // Starts as Computed, and Generate always overwrites it with the real outcome.
  IdOutcome how = IdOutcome::Computed;
  CSeqIDGenerator().Generate(id.data(), &how);
  const std::string text = IdText(id);
  MLOG_INFO(kTagReport) << "machine id: " << text << " (" << OutcomeText(how) << ")";
  return text;
}

}  // namespace VXMacID
