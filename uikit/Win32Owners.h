// Owners for the handle kinds the toolkit's Win32 layer holds (kept here so the toolkit
// depends on nothing of the program): GDI objects, memory DCs, window DCs, COM pointers
// and the GDI+ session. Move-only, one release function per kind.
#pragma once

#include <windows.h>

#include <utility>

namespace uikit {

template <typename T, typename Traits>
class Owner {
public:
    Owner() = default;
    explicit Owner(T value) : value_(value) {}
    Owner(Owner&& other) noexcept : value_(std::exchange(other.value_, T{})) {}
    Owner& operator=(Owner&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.value_, T{}));
        return *this;
    }
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;
    ~Owner() { Reset(); }

    T Get() const { return value_; }
    explicit operator bool() const { return value_ != T{}; }
    void Reset(T value = T{}) {
        if (value_ != T{}) Traits::Release(value_);
        value_ = value;
    }
    T Release() { return std::exchange(value_, T{}); }

private:
    T value_{};
};

struct FontTraits { static void Release(HFONT h) { DeleteObject(h); } };
struct BitmapTraits { static void Release(HBITMAP h) { DeleteObject(h); } };
struct BrushTraits { static void Release(HBRUSH h) { DeleteObject(h); } };
struct MemoryDcTraits { static void Release(HDC h) { DeleteDC(h); } };

using GdiFont = Owner<HFONT, FontTraits>;
using GdiBitmap = Owner<HBITMAP, BitmapTraits>;
using GdiBrush = Owner<HBRUSH, BrushTraits>;
using MemoryDc = Owner<HDC, MemoryDcTraits>;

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
class ComPtr {
public:
    ComPtr() = default;
    explicit ComPtr(I* p) : p_(p) {}
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ComPtr& operator=(ComPtr&& o) noexcept {
        if (this != &o) { Reset(); p_ = std::exchange(o.p_, nullptr); }
        return *this;
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() { Reset(); }
    I* Get() const { return p_; }
    I* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void Reset() { if (p_) { p_->Release(); p_ = nullptr; } }

private:
    I* p_ = nullptr;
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
