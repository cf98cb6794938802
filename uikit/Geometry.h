// Plain rectangles and sizes of the toolkit, in client pixels; no Win32 types so the
// layout can be computed and tested natively.
#pragma once

namespace uikit {

struct UiRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const UiRect&) const = default;
};

// Readable test failures (GoogleTest finds it by argument-dependent lookup).
template <typename Stream>
Stream& operator<<(Stream& out, const UiRect& r) {
    out << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
    return out;
}

struct UiSize {
    int cx = 0, cy = 0;
    bool operator==(const UiSize&) const = default;
};

}  // namespace uikit
