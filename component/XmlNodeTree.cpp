#include "component/XmlNodeTree.h"

#include <pugixml.hpp>

#include <algorithm>

namespace {

// False when an element lies deeper than kMaxXmlDepth (the root is at depth 1).
bool Convert(const pugi::xml_node& element, int depth, XmlNode& node) {
  if (depth > kMaxXmlDepth) return false;
  node.name = element.name();
  node.text = element.child_value();
  for (const pugi::xml_attribute& attribute : element.attributes()) {
    auto same = [&](const auto& entry) { return entry.first == attribute.name(); };
    auto it = std::find_if(node.attributes.begin(), node.attributes.end(), same);
    if (it != node.attributes.end()) {
      it->second = attribute.value();
    } else {
      node.attributes.emplace_back(attribute.name(), attribute.value());
    }
  }
  for (const pugi::xml_node& child : element.children()) {
    if (child.type() != pugi::node_element) continue;
    node.children.emplace_back();
    if (!Convert(child, depth + 1, node.children.back())) return false;
  }
  return true;
}

}  // namespace

const std::string& XmlNode::Attribute(std::string_view attributeName) const {
  static const std::string kEmpty;
  for (const auto& [key, value] : attributes) {
    if (key == attributeName) return value;
  }
  return kEmpty;
}

const XmlNode* XmlNode::Child(std::string_view childName) const {
  for (const XmlNode& child : children) {
    if (child.name == childName) return &child;
  }
  return nullptr;
}

std::optional<XmlNode> ParseXmlNodeTree(std::string_view document) {
  pugi::xml_document parsed;
  if (!parsed.load_buffer(document.data(), document.size())) return std::nullopt;
  const pugi::xml_node root = parsed.document_element();
  if (!root) return std::nullopt;
  XmlNode tree;
  if (!Convert(root, 1, tree)) return std::nullopt;
  return tree;
}
