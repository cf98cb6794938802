// Builds small ZIP archives in memory for the toolkit tests, through minizip's zip.c over
// memory callbacks (deflated entries, so reading exercises inflate too).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace uikit_test {

struct ZipEntry {
    std::string path;
    std::string bytes;
    bool stored = false;  // store instead of deflate
};

std::vector<uint8_t> MakeZip(const std::vector<ZipEntry>& entries);

}  // namespace uikit_test
