// Computing where every node goes. Each node first says what size it takes (a fixed width
// or height, or a share of what its layout has left), then its layout gives it its
// bounds. Vertical layouts stack children top to bottom, horizontal ones left to right;
// padding is space around a child inside its layout; hidden nodes take no space.
#pragma once

#include <optional>

#include "uikit/Geometry.h"
#include "uikit/LayoutDoc.h"

namespace uikit {

struct SizeWish {
    std::optional<int> width;   // nullopt: a share of the space left
    std::optional<int> height;
};

SizeWish WishOf(const UiNode& node);

// Sets node.bounds and lays its children out inside it, recursively.
void ArrangeLayout(UiNode& node, const UiRect& bounds);

}  // namespace uikit
