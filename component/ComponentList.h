// Reading the component list: default entries under the root, channel sections under
// other/OtherConfig, and the choice of the section that covers this channel's supply id.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <utility>
#include <vector>

#include "component/ComponentItem.h"

// One selection of a channel section, for the log.
struct ChannelSelection {
  uint32_t supplyId;
  size_t sectionChildren;  // child elements of the selected section
};

struct ComponentLists {
  ComponentItemMap defaults;
  ComponentItemMap channel;  // entries of the last matching section; empty when none matched
  std::vector<ChannelSelection> selections;
};

// The ids whose entries are kept; nullptr keeps every entry. Every Item is still read (its
// conversion errors still end the run), but a list of 100,000 entries then costs the memory
// of the few a run can install.
using KeptComponentIds = std::vector<int32_t>;

// Builds one record and its map key from an Item element. An attribute given twice takes
// its last value. Throws std::invalid_argument or std::out_of_range when id, DL_ID or
// filesize is not a decimal number.
std::pair<int32_t, ComponentItem> ReadComponentItem(const pugi::xml_node& item);

// Channel selection over the ChannelComponents sections of one OtherConfig element.
void SelectChannelComponents(const pugi::xml_node& otherConfig, uint32_t supplyId, ComponentLists& lists,
                             const KeptComponentIds* kept = nullptr);

// Walks the root element's children: Item into the defaults (first per id wins), other into
// channel selection. Conversion errors propagate.
void ReadComponentList(const pugi::xml_node& root, uint32_t supplyId, ComponentLists& lists,
                       const KeptComponentIds* kept = nullptr);
