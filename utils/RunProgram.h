// Runs a program file we downloaded or unpacked and waits for it: CreateProcessW with the
// file as the explicit application name (no shell association, no search along PATH),
// and the working folder given here rather than the whole process's current folder.
#pragma once

#include <cstdint>
#include <string>

namespace utils {

// true once the program ran to its end and *exitCode holds its exit code; false (logged,
// *exitCode untouched) when it could not be started, waited for or asked for its code.
[[nodiscard]] bool RunProgramAndWait(const std::wstring& file, const std::wstring& parameters, bool hidden,
                                     const std::wstring& workingFolder, uint32_t* exitCode);

}  // namespace utils
