// The table of localised texts: text id -> UTF-8 text, read from a locale file ("Locale"
// root, one "Text" element per entry with "id" and "value"; names matched without regard
// to case, ids exactly).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace uikit {

class LocaleTable {
public:
    // Replaces the table with the entries of the file; an id given twice keeps the later
    // value. Returns false (and leaves the table empty) when the bytes are not a locale file.
    bool Load(const void* utf8Xml, size_t size);
    void Clear() { texts_.clear(); }

    // The text of the id, or the id itself when the table has no entry for it.
    std::string Lookup(std::string_view id) const;
    bool Has(std::string_view id) const { return texts_.count(std::string(id)) != 0; }
    size_t Size() const { return texts_.size(); }

private:
    std::unordered_map<std::string, std::string> texts_;
};

}  // namespace uikit
