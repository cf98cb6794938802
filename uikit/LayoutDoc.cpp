/*
 * Turns layout XML into a LayoutDoc. ParseLayout reads the Window's own attributes, then collects
 * the Font, Style and Default declarations and takes the first other element as the root control.
 * Only after every child has been seen does a Builder turn that root into a UiNode tree. Each node
 * gets its kind's Default list first, then its own attributes, each passed through the style
 * lookup. Apply appends every pair to attrs, so UiNode::Attr, which scans from the end, sees the
 * value applied last.
 */
#include "uikit/LayoutDoc.h"

#include <pugixml.hpp>

namespace uikit {

namespace {

// The root control is depth 0, so at most 65 levels of controls are accepted; one deeper element
// fails the whole parse.
constexpr int kMaxDepth = 64;  // a deeper tree is a broken file, not a layout

AttrList ElementAttrs(const pugi::xml_node& node) {
    AttrList out;
    for (pugi::xml_attribute a : node.attributes()) out.emplace_back(a.name(), a.value());
    return out;
}

// The attribute list a Style or Default element declares: its "value" text parsed as a
// list, plus any other attributes written on the element itself.
AttrList DeclaredList(const pugi::xml_node& node) {
    AttrList out;
    for (pugi::xml_attribute a : node.attributes()) {
        // Skipped so that a style's or default's own name is never applied as the node's name.
        if (EqualsNoCase(a.name(), "name")) continue;
        if (EqualsNoCase(a.name(), "value")) {
            // A value that does not parse as a list adds nothing, while the element's other
            // attributes are still taken.
            if (auto list = ParseAttrList(a.value())) out.insert(out.end(), list->begin(), list->end());
            continue;
        }
        out.emplace_back(a.name(), a.value());
    }
    return out;
}

struct Builder {
    LayoutDoc& doc;
    std::map<std::string, AttrList> defaults;  // by control kind
    std::string error;

    // Known keys also update the node's layout fields, and a value that does not parse leaves the
    // field unchanged. Zero or negative sizes become 0, which means a share. Every pair, known or
    // not, is still recorded in attrs.
    void Apply(UiNode& node, const std::string& key, const std::string& value) {
        if (EqualsNoCase(key, "name")) {
            node.name = value;
        } else if (EqualsNoCase(key, "width")) {
            if (auto v = ParseInt(value)) node.fixedWidth = *v > 0 ? *v : 0;
        } else if (EqualsNoCase(key, "height")) {
            if (auto v = ParseInt(value)) node.fixedHeight = *v > 0 ? *v : 0;
        } else if (EqualsNoCase(key, "padding")) {
            if (auto r = ParseRect(value)) node.padding = *r;
        } else if (EqualsNoCase(key, "visible")) {
            if (auto b = ParseBool(value)) node.visible = *b;
        }
        node.attrs.emplace_back(key, value);
    }

    // A value that names a declared style brings in that style's list, whatever the
    // attribute is called; the style's own values are taken as written (no nesting).
    void ApplyWithStyles(UiNode& node, const AttrList& list) {
        for (const auto& [key, value] : list) {
            // "name" is never looked up as a style, so a control may share a style's name.
            // Example: style "big" holds width=80; font="big" then applies width=80 and does not
            // record font=big.
            auto style = EqualsNoCase(key, "name") ? doc.styles.end() : doc.styles.find(value);
            if (style != doc.styles.end()) {
                for (const auto& [k, v] : style->second) Apply(node, k, v);
            } else {
                Apply(node, key, value);
            }
        }
    }

    std::unique_ptr<UiNode> Control(const pugi::xml_node& element, int depth) {
        if (depth > kMaxDepth) {
            error = "layout nested too deeply";
            return nullptr;
        }
        auto node = std::make_unique<UiNode>();
        node->kind = element.name();
        // Defaults go first, so the element's own attributes overwrite both the fields and the
        // earlier entries in attrs.
        if (auto d = defaults.find(node->kind); d != defaults.end()) ApplyWithStyles(*node, d->second);
        ApplyWithStyles(*node, ElementAttrs(element));
        for (pugi::xml_node child : element.children()) {
            if (child.type() != pugi::node_element) continue;
            auto sub = Control(child, depth + 1);
            // One failed subtree aborts the whole tree; the error was already set where the depth
            // ran out.
            if (!sub) return nullptr;
            node->children.push_back(std::move(sub));
        }
        return node;
    }
};

}  // namespace

const std::string* UiNode::Attr(std::string_view key) const {
    // Scanning from the back returns the value applied last.
    for (auto it = attrs.rbegin(); it != attrs.rend(); ++it)
        if (EqualsNoCase(it->first, key)) return &it->second;
    return nullptr;
}

const FontDecl* LayoutDoc::Font(int id) const {
    for (const auto& f : fonts)
        if (f.id == id) return &f;
    return nullptr;
}

const FontDecl* LayoutDoc::DefaultFont() const {
    for (const auto& f : fonts)
        if (f.isDefault) return &f;
    // With no font marked default, the first declared font is used; with no fonts at all, nullptr.
    return fonts.empty() ? nullptr : &fonts.front();
}

std::optional<LayoutDoc> ParseLayout(const void* xml, size_t size, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<LayoutDoc> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (!xml || size == 0) return fail("layout file is empty");
    pugi::xml_document xmlDoc;
    pugi::xml_parse_result parsed = xmlDoc.load_buffer(xml, size, pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) return fail(std::string("layout is not XML: ") + parsed.description());
    pugi::xml_node window = xmlDoc.document_element();
    if (!EqualsNoCase(window.name(), "Window")) return fail("layout root is not a Window");

    LayoutDoc doc;
    for (pugi::xml_attribute a : window.attributes()) {
        if (EqualsNoCase(a.name(), "size")) {
            if (auto s = ParseSize(a.value())) doc.size = *s;
        } else if (EqualsNoCase(a.name(), "caption")) {
            if (auto r = ParseRect(a.value())) doc.caption = *r;
        }
    }

    Builder builder{doc, {}, {}};
    pugi::xml_node rootElement;
    for (pugi::xml_node child : window.children()) {
        if (child.type() != pugi::node_element) continue;
        std::string_view kind = child.name();
        if (EqualsNoCase(kind, "Font")) {
            FontDecl font;
            for (pugi::xml_attribute a : child.attributes()) {
                std::string_view n = a.name();
                // An id or size that does not parse keeps the previous value, while a bad bold or
                // default becomes false. Of two fonts with the same id, Font returns the first.
                if (EqualsNoCase(n, "id")) font.id = ParseInt(a.value()).value_or(font.id);
                else if (EqualsNoCase(n, "name") || EqualsNoCase(n, "face")) font.face = a.value();
                else if (EqualsNoCase(n, "size")) font.size = ParseInt(a.value()).value_or(font.size);
                else if (EqualsNoCase(n, "bold")) font.bold = ParseBool(a.value()).value_or(false);
                else if (EqualsNoCase(n, "default")) font.isDefault = ParseBool(a.value()).value_or(false);
            }
            doc.fonts.push_back(font);
        } else if (EqualsNoCase(kind, "Style")) {
            pugi::xml_attribute name = child.attribute("name");
            // A Style without a name, or with an empty one, is dropped; a repeated name replaces
            // the earlier list.
            if (name && *name.value()) doc.styles[name.value()] = DeclaredList(child);
        } else if (EqualsNoCase(kind, "Default")) {
            pugi::xml_attribute name = child.attribute("name");
            if (name && *name.value()) builder.defaults[name.value()] = DeclaredList(child);
        } else if (!rootElement) {
            rootElement = child;  // the one root control; styles may follow it
        }
    }
    if (!rootElement) return fail("layout has no root control");
    // The tree is built after the loop, so Styles and Defaults declared after the root still apply
    // to it.
    doc.root = builder.Control(rootElement, 0);
    if (!doc.root) return fail(builder.error);
    return doc;
}

UiNode* FindNode(UiNode* root, std::string_view name) {
    // An empty name never matches, even though unnamed nodes have an empty name.
    if (!root || name.empty()) return nullptr;
    if (root->name == name) return root;
    for (auto& child : root->children)
        if (UiNode* found = FindNode(child.get(), name)) return found;
    return nullptr;
}

}  // namespace uikit
