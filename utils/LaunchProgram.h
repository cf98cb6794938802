// Starts a program through the shell, optionally waiting for it and collecting its exit code.
#pragma once

#include <cstdint>
#include <string>

namespace utils {

// false when the shell could not start the program (*exitCode is then left as it was).
// With exitCode given, waits without time limit for the process and stores its exit code;
// a start that gives no process to wait for, or no exit code, is then a failure too.
// Programs the install run downloaded are started with RunProgramAndWait instead.
[[nodiscard]] bool LaunchProgram(const std::wstring& file, const std::wstring& parameters, bool hidden,
                   uint32_t* exitCode = nullptr);

}  // namespace utils
