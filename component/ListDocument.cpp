/*
 * Parses the component list with pugixml directly over its own bytes and refuses a document
 * without a root element or nested too deeply. The depth check walks the tree without recursion,
 * and any failure leaves the document empty.
 */
#include "component/ListDocument.h"

#include <utility>

namespace {

// Walks the elements without recursion: the depth of a hostile document is not bounded.
bool NestsWithin(const pugi::xml_node& root, int limit) {
  pugi::xml_node node = root;
  int depth = 1;
  for (;;) {
    // Only elements are held to the limit, so text directly inside an element at the deepest
    // allowed level passes. The root counts as depth 1.
    if (node.type() == pugi::node_element && depth > limit) return false;
    if (pugi::xml_node child = node.first_child()) {
      node = child;
      ++depth;
      continue;
    }
    // Climbs back up while the current node has no next sibling, one level per step, and stops at
    // the root so the walk never leaves the subtree.
    while (node != root && !node.next_sibling()) {
      node = node.parent();
      --depth;
    }
    if (node == root) return true;
    node = node.next_sibling();
  }
}

}  // namespace

bool ListDocument::Parse(std::string bytes) {
  // The tree points into bytes_, so it is dropped before bytes_ is replaced.
  document_.reset();
  bytes_ = std::move(bytes);
  if (!document_.load_buffer_inplace(bytes_.data(), bytes_.size())) {
    document_.reset();
    return false;
  }
  const pugi::xml_node root = document_.document_element();
  if (!root || !NestsWithin(root, kMaxXmlDepth)) {
    document_.reset();
    return false;
  }
  return true;
}
