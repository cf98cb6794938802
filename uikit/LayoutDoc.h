// A window layout read from its XML file: the window's size and caption strip, its fonts
// and styles, and the tree of control nodes with their attributes already resolved
// (defaults, then styles, then the control's own attributes). Pure: no window needed.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "uikit/AttrParse.h"
#include "uikit/Geometry.h"

namespace uikit {

struct FontDecl {
    int id = 0;
    std::string face;   // UTF-8
    int size = 12;      // pixels
    bool bold = false;
    bool isDefault = false;
};

struct UiNode {
    std::string kind;   // element name: "VerticalLayout", "Button", ...
    std::string name;
    AttrList attrs;     // resolved attributes in the order they were applied (later wins)

    // Layout parameters, read from the attributes; `visible` changes at run time.
    int fixedWidth = 0;   // 0: takes a share of the space its layout has left
    int fixedHeight = 0;
    UiRect padding;       // space left, top, right, bottom around the node inside its layout
    bool visible = true;

    std::vector<std::unique_ptr<UiNode>> children;
    UiRect bounds;        // set by ArrangeLayout

    // The value the attribute ended with (names without regard to case), or nullptr.
    const std::string* Attr(std::string_view key) const;
    bool IsHorizontal() const { return kind == "HorizontalLayout"; }
};

struct LayoutDoc {
    UiSize size;
    UiRect caption;                               // only its bottom is used: the drag strip
    std::vector<FontDecl> fonts;
    std::map<std::string, AttrList> styles;
    std::unique_ptr<UiNode> root;

    const FontDecl* Font(int id) const;
    const FontDecl* DefaultFont() const;
};

// Parses a layout file (UTF-8 XML with a "Window" root holding one root control). On
// failure returns nullopt and says why in *error.
std::optional<LayoutDoc> ParseLayout(const void* xml, size_t size, std::string* error);

// Finds the first node of that name, depth first, or nullptr.
UiNode* FindNode(UiNode* root, std::string_view name);

}  // namespace uikit
