// The component list's parsed form: pugixml's tree over the list's own bytes. It is parsed
// in place, so a large list is held once, not as text, parser copy and converted tree.
#pragma once

#include <pugixml.hpp>

#include <string>

// Elements nested deeper than this make the document unusable. The component list is five
// levels deep; a hostile list of 100,000 nested elements is refused like a broken one.
inline constexpr int kMaxXmlDepth = 64;

class ListDocument {
 public:
  ListDocument() = default;
  ListDocument(const ListDocument&) = delete;
  ListDocument& operator=(const ListDocument&) = delete;

  // Takes the document's bytes (encoding detected from the content). False when they are
  // not well-formed, have no root element or nest deeper than kMaxXmlDepth.
  bool Parse(std::string bytes);

  // The root element; empty before a successful Parse.
  pugi::xml_node Root() const { return document_.document_element(); }

 private:
  std::string bytes_;  // the tree's names and values point into these
  pugi::xml_document document_;
};
