// Where this process finds the identity block it shares with the other running copies
// of the same program file: the image's own ".VXGuid" section (shared by the loader),
// or, when the image's section is not marked shared, a named shared-memory region whose
// name is fixed per program file.
#pragma once

#include <windows.h>

#include <string>

#include "VXMacID/SharedIdProtocol.h"
#include "minilib/UniqueHandle.h"

namespace VXMacID {

// The block of this process: the image's, else the program file's region (mapped for the
// rest of the process's life), else nullptr (neither could be had).
SharedIdBlock* ProcessIdBlock();

// True when `address` lies in a section named ".VXGuid" of its module whose header
// marks it shared.
bool InSharedImageSection(const void* address);

// The region's name for a program file: the prefix and the MD5 of its upper-cased full
// path (UTF-8).
std::wstring FallbackRegionNameFor(const std::wstring& modulePath);

struct MappedViewTraits {
  using Type = void*;
  static Type Empty() { return nullptr; }
  static bool IsEmpty(Type view) { return view == nullptr; }
  static void Release(Type view) { ::UnmapViewOfFile(view); }
};
using UniqueMappedView = minilib::UniqueResource<MappedViewTraits>;

// A 20-byte region of the paging file, opened or created by name and mapped.
struct SharedRegion {
  minilib::UniqueHandle mapping;
  UniqueMappedView view;
  SharedIdBlock* Block() const { return static_cast<SharedIdBlock*>(view.Get()); }
};
SharedRegion OpenSharedRegion(const std::wstring& name);

// The system clock and pause of the waiting copies: the tick count, and SwitchToThread
// (a millisecond's sleep when no other thread was ready, so a long wait leaves the
// processor to others).
IdWaitClock SystemWaitClock();

}  // namespace VXMacID
