// The machine identifier shared by every running copy of the program: the first copy
// computes it (MachineId.h), the others take it from the shared block.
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
