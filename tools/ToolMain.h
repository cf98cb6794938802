// The operator tools' entry point: their arguments as paths, from the wide command line on
// Windows (so any file name arrives whole) and from the bytes elsewhere.
//   MIREL_TOOL_MAIN(Run)   with   int Run(const std::vector<std::filesystem::path>& args);
#pragma once

#include <filesystem>
#include <vector>

#if defined(_WIN32)
#define MIREL_TOOL_MAIN(run)                                                          \
  int wmain(int argc, wchar_t** argv) {                                               \
    return run(std::vector<std::filesystem::path>(argv + 1, argv + argc));            \
  }
#else
#define MIREL_TOOL_MAIN(run)                                                          \
  int main(int argc, char** argv) { return run(std::vector<std::filesystem::path>(argv + 1, argv + argc)); }
#endif
