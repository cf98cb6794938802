// A block's JSON text: parsing (with the depth limit) and applying its keys.
#include <exception>
#include <string_view>

#include "config/ChannelBlock.h"
#include "config/ChannelJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = config::JsonTextOf(std::string_view(reinterpret_cast<const char*>(data), size));
  nlohmann::json value;
  try {
    value = config::ParseChannelJson(text);
  } catch (const std::exception&) {
    return 0;  // refused: the program logs the text and stops reading blocks
  }
  config::ChannelParams params;
  std::string error;
  config::ApplyChannelJson(value, params, &error);
  return 0;
}
