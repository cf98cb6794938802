// What the skin tests read: the archive and the icon as MirelDownloader.exe carries them,
// and the files the build made them from. Read once per test program.
#pragma once

#include <string>

#include "ZipReader.h"

namespace skintest {

// The "ZIPRES" 133 resource of MirelDownloader.exe, unpacked.
const ZipContents& EmbeddedSkin();
// Raw bytes of a resource of MirelDownloader.exe; empty when it is missing.
std::string ExeResource(const wchar_t* type, int id);
// Raw bytes of a file of the build (host path as CMake names it); empty when unreadable.
std::string BuildFile(const char* hostPath);

}  // namespace skintest
