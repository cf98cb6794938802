/*
 * Lays a node tree out in one recursive pass. ArrangeLayout stores a node's bounds and, when the
 * node has children, ArrangeChildren splits that box among the visible children. The split runs
 * along x for a HorizontalLayout and along y for any other kind. Each child then gets its own
 * rectangle and is arranged in turn. WishOf turns fixedWidth and fixedHeight into optional sizes,
 * and Axis maps those and the paddings onto the main and cross directions, so one routine serves
 * both.
 */
#include "uikit/LayoutEngine.h"

#include <vector>

namespace uikit {

SizeWish WishOf(const UiNode& node) {
    SizeWish wish;
    if (node.fixedWidth > 0) wish.width = node.fixedWidth;
    if (node.fixedHeight > 0) wish.height = node.fixedHeight;
    return wish;
}

namespace {

// Main-axis and cross-axis views of a wish and a padding, so one routine serves both
// directions.
struct Axis {
    bool horizontal;
    std::optional<int> Main(const SizeWish& w) const { return horizontal ? w.width : w.height; }
    std::optional<int> Cross(const SizeWish& w) const { return horizontal ? w.height : w.width; }
    int MainBefore(const UiRect& p) const { return horizontal ? p.left : p.top; }
    int MainAfter(const UiRect& p) const { return horizontal ? p.right : p.bottom; }
    int CrossBefore(const UiRect& p) const { return horizontal ? p.top : p.left; }
    int CrossAfter(const UiRect& p) const { return horizontal ? p.bottom : p.right; }
};

void ArrangeChildren(UiNode& node) {
    const UiRect& box = node.bounds;
    Axis axis{node.IsHorizontal()};
    const int mainSpace = axis.horizontal ? box.Width() : box.Height();
    const int crossSpace = axis.horizontal ? box.Height() : box.Width();

    std::vector<UiNode*> shown;
    for (auto& child : node.children)
        if (child->visible) shown.push_back(child.get());

    // What the fixed children and every padding take; the rest is shared out.
    int taken = 0;
    int sharers = 0;
    for (UiNode* child : shown) {
        SizeWish wish = WishOf(*child);
        taken += axis.MainBefore(child->padding) + axis.MainAfter(child->padding);
        if (auto m = axis.Main(wish)) taken += *m;
        else ++sharers;
    }
    // When fixed sizes and paddings exceed the space, sharers get 0 while fixed children keep
    // their size and run past the box.
    int left = mainSpace - taken;
    if (left < 0) left = 0;

    int cursor = axis.horizontal ? box.left : box.top;
    int shareIndex = 0;
    for (UiNode* child : shown) {
        SizeWish wish = WishOf(*child);
        int main;
        if (auto m = axis.Main(wish)) {
            main = *m;
        } else {
            // Equal shares; the last sharer also takes what division left over.
            main = left / sharers + (shareIndex == sharers - 1 ? left % sharers : 0);
            ++shareIndex;
        }
        int crossBefore = axis.CrossBefore(child->padding);
        // Without a fixed cross size, the child fills the cross space less its padding; if the
        // padding exceeds that space, the size is clamped to 0.
        int cross = axis.Cross(wish).value_or(crossSpace - crossBefore - axis.CrossAfter(child->padding));
        if (cross < 0) cross = 0;

        int mainStart = cursor + axis.MainBefore(child->padding);
        int crossStart = (axis.horizontal ? box.top : box.left) + crossBefore;
        UiRect r = axis.horizontal ? UiRect{mainStart, crossStart, mainStart + main, crossStart + cross}
                                   : UiRect{crossStart, mainStart, crossStart + cross, mainStart + main};
        ArrangeLayout(*child, r);
        // The next child starts after this one's trailing padding; the cursor is not clamped to
        // the box.
        cursor = mainStart + main + axis.MainAfter(child->padding);
    }
}

}  // namespace

void ArrangeLayout(UiNode& node, const UiRect& bounds) {
    node.bounds = bounds;
    if (!node.children.empty()) ArrangeChildren(node);
}

}  // namespace uikit
