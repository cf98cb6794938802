// One CPUID header per file: <cpuid.h> and <intrin.h> both define __cpuid.
#include "VXMacID/CpuBrand.h"

#include <cstdint>
#include <cstring>

#if defined(_MSC_VER)
#include <intrin.h>
#else
#include <cpuid.h>
#endif

namespace VXMacID {
namespace {

// EAX, EBX, ECX, EDX of one leaf.
void Cpuid(uint32_t leaf, uint32_t regs[4]) {
#if defined(_MSC_VER)
  int out[4];
  __cpuid(out, static_cast<int>(leaf));
  std::memcpy(regs, out, sizeof(out));
#else
  unsigned a = 0, b = 0, c = 0, d = 0;
  __cpuid(leaf, a, b, c, d);
  regs[0] = a;
  regs[1] = b;
  regs[2] = c;
  regs[3] = d;
#endif
}

}  // namespace

bool ReadCpuBrand(std::string& text) {
  char brand[49] = {};
  for (uint32_t i = 0; i < 3; ++i) {
    uint32_t regs[4];
    Cpuid(0x80000002u + i, regs);
    std::memcpy(brand + i * 16, regs, 16);
  }
  text.assign(brand);  // up to the first zero byte
  return !text.empty();
}

}  // namespace VXMacID
