// The machine identifier as the usage reports carry it.
#pragma once

#include <string>

namespace VXMacID {

// 32 lower-case hexadecimal digits; the same for every copy of the program running at
// the time and, through the profile, across runs. Never fails. Called once, on the main
// thread, while the report record is built; the first copy may take a few hundred
// milliseconds (hardware probes), a copy whose computing copy died waits up to 10 s.
std::string GetMachineGuidText();

}  // namespace VXMacID
