// Where this process finds the identity block it shares with the other running copies
// of the same program file: a 20-byte region of the paging file whose name is fixed per
// program file, in the namespace of administrators' objects (utils/AdminObjects.h),
// created by the first copy with a DACL for Administrators and SYSTEM only. A region of
// that name owned by anyone else is not used: then this copy computes alone.
#pragma once

#include <windows.h>

#include <string>

#include "VXMacID/SharedIdProtocol.h"
#include "minilib/UniqueHandle.h"

namespace VXMacID {

// The block of this process: the program file's region (mapped for the rest of the
// process's life), or nullptr when it could not be had or is not ours (logged).
SharedIdBlock* ProcessIdBlock();

// The region's full name for a program file: the administrators' namespace, the prefix
// and the MD5 of its upper-cased full path (UTF-8).
std::wstring IdRegionNameFor(const std::wstring& modulePath);

struct MappedViewTraits {
  using Type = void*;
  static Type Empty() { return nullptr; }
  static bool IsEmpty(Type view) { return view == nullptr; }
  static void Release(Type view) { ::UnmapViewOfFile(view); }
};
using UniqueMappedView = minilib::UniqueResource<MappedViewTraits>;

// A 20-byte region of the paging file, created by name with the administrators-only DACL
// or opened when a trusted owner made it, and mapped. Empty (and logged, module "Report")
// when creation failed, access was refused, or the existing region's owner is not trusted.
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
