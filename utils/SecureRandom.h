// Random bytes from the operating system's cryptographic generator.
#pragma once

#include <cstddef>

namespace utils {

// False (with the thread's last error) when the generator fails; the buffer is then
// not to be used.
bool FillRandom(void* buffer, size_t size);

}  // namespace utils
