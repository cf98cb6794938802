// A ZIP archive held in memory (the skin), read through minizip's unzip interface over
// memory callbacks. The bytes are not copied: the caller keeps them alive (the skin is a
// resource mapped by the loader for the life of the process).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace uikit {

class ZipArchive {
public:
    ZipArchive() = default;
    ZipArchive(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}

    bool Empty() const { return data_ == nullptr || size_ == 0; }

    // Paths of every file entry (folders excluded), in archive order; empty when the bytes
    // are not a readable archive.
    std::vector<std::string> List() const;

    // Paths use '/'; a leading '/' or '\' is ignored and '\' counts as '/'.
    bool Exists(std::string_view path) const;

    // The uncompressed bytes, or nullopt when the entry is missing or damaged (a CRC
    // mismatch counts as damaged).
    std::optional<std::vector<uint8_t>> Read(std::string_view path) const;

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace uikit
