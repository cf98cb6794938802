// Turning libFuzzer's bytes into the program's inputs. Text the program gets from Windows
// (headers, registry values, URLs) is UTF-16: two bytes make one code unit, lone
// surrogates included, whatever the size of wchar_t on the fuzzing host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

inline std::wstring Utf16Units(const uint8_t* data, size_t size) {
  std::wstring text;
  text.reserve(size / 2);
  for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
  return text;
}

// Takes bytes from the front: fixed-size numbers, then the rest as the main input.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  template <typename T>
  T Take() {
    T value{};
    const size_t n = size_ < sizeof(T) ? size_ : sizeof(T);
    std::memcpy(&value, data_, n);
    data_ += n;
    size_ -= n;
    return value;
  }
  // Up to the next byte 0xFF (dropped) or the end.
  std::string_view TakeField() {
    size_t n = 0;
    while (n < size_ && data_[n] != 0xFF) ++n;
    std::string_view field(reinterpret_cast<const char*>(data_), n);
    const size_t used = n < size_ ? n + 1 : n;
    data_ += used;
    size_ -= used;
    return field;
  }
  std::string_view Rest() const { return {reinterpret_cast<const char*>(data_), size_}; }
  std::wstring RestUtf16() const { return Utf16Units(data_, size_); }
  static std::wstring Utf16(std::string_view bytes) {
    return Utf16Units(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace fuzz
