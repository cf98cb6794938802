// Owners for the handle kinds the toolkit's Win32 layer holds: GDI objects, memory DCs,
// window DCs, COM pointers, script analyses and the GDI+ session. Move-only, one release function per kind.
#pragma once

#include <windows.h>
#include <usp10.h>

#include "minilib/UniqueHandle.h"

namespace uikit {

// The toolkit's handle kinds as traits of the program's one owner template (header-only,
// so the toolkit still links nothing of the program). Null is their empty value.
template <typename H>
struct NullEmptyTraits {
    using Type = H;
    static Type Empty() { return nullptr; }
    static bool IsEmpty(Type h) { return h == nullptr; }
};

struct FontTraits : NullEmptyTraits<HFONT> { static void Release(HFONT h) { DeleteObject(h); } };
struct BitmapTraits : NullEmptyTraits<HBITMAP> { static void Release(HBITMAP h) { DeleteObject(h); } };
struct BrushTraits : NullEmptyTraits<HBRUSH> { static void Release(HBRUSH h) { DeleteObject(h); } };
struct MemoryDcTraits : NullEmptyTraits<HDC> { static void Release(HDC h) { DeleteDC(h); } };

// A text analysed by the system's script processor.
struct ScriptStringTraits : NullEmptyTraits<SCRIPT_STRING_ANALYSIS> {
    static void Release(SCRIPT_STRING_ANALYSIS h) { ScriptStringFree(&h); }
};

using GdiFont = minilib::UniqueResource<FontTraits>;
using GdiBitmap = minilib::UniqueResource<BitmapTraits>;
using GdiBrush = minilib::UniqueResource<BrushTraits>;
using MemoryDc = minilib::UniqueResource<MemoryDcTraits>;
using ScriptString = minilib::UniqueResource<ScriptStringTraits>;

// A window's DC, released to its window.
class WindowDc {
public:
    explicit WindowDc(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
    ~WindowDc() { if (dc_) ReleaseDC(hwnd_, dc_); }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC Get() const { return dc_; }

private:
    HWND hwnd_;
    HDC dc_;
};

// Restores the previously selected object of a DC.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
    ~SelectedObject() { if (old_) SelectObject(dc_, old_); }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

template <typename I>
struct ComTraits : NullEmptyTraits<I*> {
    static void Release(I* p) { p->Release(); }
};

// A COM interface pointer holding one reference.
template <typename I>
class ComPtr : public minilib::UniqueResource<ComTraits<I>> {
public:
    using minilib::UniqueResource<ComTraits<I>>::UniqueResource;
    I* operator->() const { return this->Get(); }
};

// Keeps GDI+ started while any holder lives (UI thread only); GDI+ objects must be
// destroyed before the last holder goes, so holders are declared before what they serve.
class GdiplusSession {
public:
    GdiplusSession();
    ~GdiplusSession();
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;
    bool Ok() const;
};

}  // namespace uikit
