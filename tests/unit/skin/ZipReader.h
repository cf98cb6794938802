// Reads every entry of a ZIP archive held in memory with the toolkit's reader, as the
// program reads its skin archive. Pure: no Win32, so it builds natively too.
#pragma once

#include <map>
#include <string>

namespace skintest {

struct ZipContents {
  bool ok = false;
  std::string error;                           // what failed when !ok
  std::map<std::string, std::string> entries;  // path inside the archive -> bytes
};

// Fails on a damaged archive, a duplicate path or a CRC mismatch of any entry.
ZipContents ReadZip(const std::string& archive);

}  // namespace skintest
