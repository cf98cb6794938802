#include "ZipReader.h"

#include "uikit/ZipArchive.h"

namespace skintest {

// Through the toolkit's own reader, so the skin is checked the way the program reads it.
ZipContents ReadZip(const std::string& archive) {
  ZipContents out;
  const uikit::ZipArchive zip(archive.data(), archive.size());
  const std::vector<std::string> paths = zip.List();
  if (paths.empty()) {
    out.error = "not a ZIP archive, or an empty one";
    return out;
  }
  for (const std::string& path : paths) {
    std::optional<std::vector<uint8_t>> data = zip.Read(path);
    if (!data) {
      out.error = "damaged entry " + path;
      return out;
    }
    if (!out.entries.emplace(path, std::string(data->begin(), data->end())).second) {
      out.error = "duplicate entry " + path;
      return out;
    }
  }
  out.ok = true;
  return out;
}

}  // namespace skintest
