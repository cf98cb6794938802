// The machine identifier shared by every running copy of the program: the first copy
// computes it (MachineId.h), the others take it from the shared block, or compute it
// themselves when it is not ready 10 s after their first look (a Warn line, "Report")
// or when the block is not theirs to use.
#pragma once

#include <cstdint>

#include "VXMacID/SharedIdProtocol.h"

namespace VXMacID {

class CSeqIDGenerator {
 public:
  virtual ~CSeqIDGenerator() = default;
  // Fills `id` (16 bytes); always true. `outcome`, when given, says how it was had.
  bool Generate(uint8_t* id, IdOutcome* outcome = nullptr);
};

}  // namespace VXMacID
