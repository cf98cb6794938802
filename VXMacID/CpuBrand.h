// The processor's brand string (CPUID leaves 0x80000002-0x80000004), one of the texts of
// the machine identifier.
#pragma once

#include <string>

namespace VXMacID {

// Up to 48 characters, up to the first zero byte, not trimmed (some processors lead with
// blanks). True when it is not empty.
bool ReadCpuBrand(std::string& text);

}  // namespace VXMacID
