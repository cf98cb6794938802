/*
 * Loads a locale file into a hash map and looks texts up in it. Load clears the map before
 * parsing, so any failure leaves the table empty, and Lookup falls back to the id itself.
 */
#include "uikit/LocaleTable.h"

#include <pugixml.hpp>

#include "uikit/AttrParse.h"

namespace uikit {

namespace {

pugi::xml_attribute AttrNoCase(const pugi::xml_node& node, std::string_view name) {
    for (pugi::xml_attribute a : node.attributes())
        if (EqualsNoCase(a.name(), name)) return a;
    return {};
}

}  // namespace

bool LocaleTable::Load(const void* utf8Xml, size_t size) {
    texts_.clear();
    pugi::xml_document doc;
    if (!utf8Xml || !doc.load_buffer(utf8Xml, size, pugi::parse_default, pugi::encoding_utf8)) return false;
    pugi::xml_node root = doc.document_element();
    if (!EqualsNoCase(root.name(), "Locale")) return false;
    for (pugi::xml_node text : root.children()) {
        // Other nodes and elements are skipped, and a Text element lacking id or value is skipped
        // rather than failing the load.
        if (text.type() != pugi::node_element || !EqualsNoCase(text.name(), "Text")) continue;
        pugi::xml_attribute id = AttrNoCase(text, "id");
        pugi::xml_attribute value = AttrNoCase(text, "value");
        if (!id || !value) continue;
        texts_[id.value()] = value.value();  // a later entry replaces an earlier one
    }
    return true;
}

std::string LocaleTable::Lookup(std::string_view id) const {
    auto it = texts_.find(std::string(id));
    // A missing id comes back unchanged, so an untranslated text shows its id.
    return it == texts_.end() ? std::string(id) : it->second;
}

}  // namespace uikit
