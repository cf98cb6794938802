#include "component/XmlNodeTree.h"

#include <pugixml.hpp>

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace {

constexpr size_t kLinearAttributeSearch = 16;

// False when an element lies deeper than kMaxXmlDepth (the root is at depth 1).
bool Convert(const pugi::xml_node& element, int depth, XmlNode& node) {
  if (depth > kMaxXmlDepth) return false;
  node.name = element.name();
  node.text = element.child_value();
  // Sized once: growing each element's small vector step by step made a list of 100,000
  // items take a minute under Wine's heap (well under a second natively).
  size_t attributeCount = 0;
  for (pugi::xml_attribute attribute = element.first_attribute(); attribute; attribute = attribute.next_attribute())
    ++attributeCount;
  node.attributes.reserve(attributeCount);
  // A name given twice keeps its first place and takes the last value. Few attributes are
  // searched in place; many (a hostile list) through an index, so the work stays linear.
  std::unordered_map<std::string_view, size_t> index;
  if (attributeCount > kLinearAttributeSearch) index.reserve(attributeCount);
  for (const pugi::xml_attribute& attribute : element.attributes()) {
    const std::string_view name = attribute.name();
    size_t at = node.attributes.size();
    if (attributeCount > kLinearAttributeSearch) {
      at = index.emplace(name, at).first->second;
    } else {
      auto same = [&](const auto& entry) { return entry.first == name; };
      at = static_cast<size_t>(std::find_if(node.attributes.begin(), node.attributes.end(), same) -
                               node.attributes.begin());
    }
    if (at < node.attributes.size()) {
      node.attributes[at].second = attribute.value();
    } else {
      node.attributes.emplace_back(name, attribute.value());
    }
  }
  size_t childCount = 0;
  for (const pugi::xml_node& child : element.children()) childCount += child.type() == pugi::node_element;
  node.children.reserve(childCount);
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
