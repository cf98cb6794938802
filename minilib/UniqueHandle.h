// The one owner for every kind of platform handle: UniqueResource<Traits>, move-only,
// where Traits name the handle type, its empty values and its release call (kernel
// handles below; registry keys, WinHTTP handles and find handles beside their users).
// Releasing keeps the thread's last error: an owner reset or destroyed between a failed
// call and its GetLastError must not hand on the close's error instead of the failure's.
#pragma once

#include <windows.h>

#include <utility>

namespace minilib {

// Traits: using Type = ...; static Type Empty(); static bool IsEmpty(Type); static void Release(Type);
template <typename Traits>
class UniqueResource {
 public:
  using Type = typename Traits::Type;

  UniqueResource() : value_(Traits::Empty()) {}
  explicit UniqueResource(Type value) : value_(value) {}
  ~UniqueResource() { Reset(); }

  UniqueResource(const UniqueResource&) = delete;
  UniqueResource& operator=(const UniqueResource&) = delete;
  UniqueResource(UniqueResource&& other) noexcept : value_(other.Release()) {}
  UniqueResource& operator=(UniqueResource&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }

  Type Get() const { return value_; }
  bool IsValid() const { return !Traits::IsEmpty(value_); }
  explicit operator bool() const { return IsValid(); }

  // Gives up ownership without releasing.
  [[nodiscard]] Type Release() { return std::exchange(value_, Traits::Empty()); }

  // For out-parameters of creation calls: releases what is held first.
  Type* Receive() {
    Reset();
    return &value_;
  }

  // Releases what is held (once) and takes `value`.
  void Reset(Type value = Traits::Empty()) {
    Type old = std::exchange(value_, value);
    if (Traits::IsEmpty(old)) return;
    const DWORD lastError = ::GetLastError();
    Traits::Release(old);
    ::SetLastError(lastError);
  }

 private:
  Type value_;
};

// Kernel handles (files, events, processes, threads, mutexes): both the null handle and
// INVALID_HANDLE_VALUE count as empty; an owner left empty holds the invalid value.
struct KernelHandleTraits {
  using Type = HANDLE;
  static Type Empty() { return INVALID_HANDLE_VALUE; }
  static bool IsEmpty(Type h) { return h == nullptr || h == INVALID_HANDLE_VALUE; }
  static void Release(Type h) { ::CloseHandle(h); }
};
using UniqueHandle = UniqueResource<KernelHandleTraits>;

}  // namespace minilib
