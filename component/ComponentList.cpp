/*
 * Turns the component list's XML into ComponentLists. Item elements directly under the root become
 * default entries. ChannelComponents sections under the first OtherConfig of each other element
 * supply channel entries when their ChannelRange covers the supply id. Each Item's attributes are
 * gathered in one pass as string views, then converted into a ComponentItem; the optional kept ids
 * filter records only after conversion. Element names compare without ASCII case, except
 * OtherConfig, while attribute names must match exactly.
 */
#include "component/ComponentList.h"

#include <algorithm>
#include <string_view>

#include "component/ChannelRange.h"
#include "component/NumberText.h"
#include "utils/AsciiCase.h"
#include "utils/Utf8Decode.h"

namespace {

std::wstring Wide(std::string_view utf8) { return utils::WideFromUtf8(utf8); }

// Only element nodes can match, and the name test ignores ASCII case, so item or ITEM counts as
// Item.
bool IsElementNamed(const pugi::xml_node& node, std::string_view name) {
  return node.type() == pugi::node_element && utils::EqualsIgnoreAsciiCase(node.name(), name);
}

// The texts of the attributes an Item is read from; a missing one reads as empty.
struct ItemTexts {
  std::string_view version, id, name, localaddpath, installInX86, installInX64, writePathToRegKey, dlId, hash,
      sha256, filesize, url;
};

constexpr std::pair<std::string_view, std::string_view ItemTexts::*> kItemAttributes[] = {
    {"version", &ItemTexts::version},
    {"id", &ItemTexts::id},
    {"name", &ItemTexts::name},
    {"localaddpath", &ItemTexts::localaddpath},
    {"installInX86", &ItemTexts::installInX86},
    {"installInX64", &ItemTexts::installInX64},
    {"writePathToRegKey", &ItemTexts::writePathToRegKey},
    {"DL_ID", &ItemTexts::dlId},
    {"hash", &ItemTexts::hash},
    {"sha256", &ItemTexts::sha256},
    {"filesize", &ItemTexts::filesize},
    {"url", &ItemTexts::url},
};

// One pass over the attributes, so an Item with very many stays linear; names match
// exactly, and a later duplicate overwrites an earlier one.
ItemTexts CollectItemTexts(const pugi::xml_node& item) {
  ItemTexts texts;
  for (pugi::xml_attribute attribute = item.first_attribute(); attribute; attribute = attribute.next_attribute()) {
    const std::string_view name = attribute.name();
    for (const auto& [attributeName, member] : kItemAttributes) {
      if (name == attributeName) {
        // The views point into the parsed document's attribute storage, so ItemTexts must not
        // outlive the document; ReadComponentItem turns every one into a wide string before
        // returning.
        texts.*member = attribute.value();
        break;
      }
    }
  }
  return texts;
}

// A null list keeps every id; otherwise each Item costs a linear search of the kept ids.
bool IsKept(int32_t id, const KeptComponentIds* kept) {
  return kept == nullptr || std::find(kept->begin(), kept->end(), id) != kept->end();
}

ComponentItemMap ReadItems(const pugi::xml_node& parent, const KeptComponentIds* kept) {
  ComponentItemMap items;
  for (const pugi::xml_node& child : parent.children()) {
    if (!IsElementNamed(child, "Item")) continue;
    // The Item is converted before the filter, so an unkept Item with a bad id, DL_ID or filesize
    // still throws.
    auto entry = ReadComponentItem(child);
    if (IsKept(entry.first, kept)) items.insert(std::move(entry));  // a later duplicate id is dropped
  }
  return items;
}

size_t CountChildElements(const pugi::xml_node& parent) {
  size_t count = 0;
  // Counts every element child, not only Item, so the logged number can exceed the entries read.
  for (const pugi::xml_node& child : parent.children()) count += child.type() == pugi::node_element;
  return count;
}

}  // namespace

std::pair<int32_t, ComponentItem> ReadComponentItem(const pugi::xml_node& item) {
  const ItemTexts texts = CollectItemTexts(item);
  ComponentItem record;
  record.version = Wide(texts.version);
  record.packedVersion = ParseVersion(record.version);
  // The id is parsed as an unsigned decimal and cast to int32_t; that one value is both map key
  // and record.id.
  const int32_t key = static_cast<int32_t>(ParseUnsigned64(Wide(texts.id)));
  record.id = key;
  record.name = Wide(texts.name);
  record.localaddpath = Wide(texts.localaddpath);
  // Only the exact text 1 enables an architecture; a missing attribute reads as empty and leaves
  // the flag false, despite the struct's default of true.
  record.installInX86 = texts.installInX86 == "1";
  record.installInX64 = texts.installInX64 == "1";
  record.writePathToRegKey = Wide(texts.writePathToRegKey);
  record.dlId = ParseUnsigned64(Wide(texts.dlId));
  record.hash = Wide(texts.hash);
  record.sha256 = Wide(texts.sha256);
  record.filesize = ParseUnsigned64(Wide(texts.filesize));
  record.url = Wide(texts.url);
  return {key, std::move(record)};
}

void SelectChannelComponents(const pugi::xml_node& otherConfig, uint32_t supplyId, ComponentLists& lists,
                             const KeptComponentIds* kept) {
  for (const pugi::xml_node& section : otherConfig.children()) {
    if (!IsElementNamed(section, "ChannelComponents")) continue;
    std::string_view range;  // the last one given, as for an Item's attributes
    for (pugi::xml_attribute attribute = section.first_attribute(); attribute; attribute = attribute.next_attribute()) {
      if (std::string_view(attribute.name()) == "ChannelRange") range = attribute.value();
    }
    // A count of 0 skips the section; a count of 2 reads it twice and logs two selections, with
    // the channel map ending as the same entries.
    const int matches = CountChannelRangeMatches(Wide(range), supplyId);
    for (int i = 0; i < matches; ++i) {
      // Even an empty section replaces the channel entries: all components then use defaults.
      lists.channel = ReadItems(section, kept);
      lists.selections.push_back({supplyId, CountChildElements(section)});
    }
  }
}

void ReadComponentList(const pugi::xml_node& root, uint32_t supplyId, ComponentLists& lists,
                       const KeptComponentIds* kept) {
  // Each other element is handled on its own, so several can each contribute their first
  // OtherConfig, and a later matching section replaces an earlier one's entries.
  for (const pugi::xml_node& child : root.children()) {
    if (IsElementNamed(child, "Item")) {
      auto entry = ReadComponentItem(child);
      if (IsKept(entry.first, kept)) lists.defaults.insert(std::move(entry));
    } else if (IsElementNamed(child, "other")) {
      // Only the first child element named exactly OtherConfig holds channel sections;
      // without one the list simply has no channel sections.
      for (const pugi::xml_node& grandchild : child.children()) {
        if (grandchild.type() == pugi::node_element && std::string_view(grandchild.name()) == "OtherConfig") {
          SelectChannelComponents(grandchild, supplyId, lists, kept);
          break;
        }
      }
    }
  }
}
