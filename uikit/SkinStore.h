// The skin every window of the process draws from: the archive (bytes owned by the
// caller), the folder beside the program, and the loaded locale table. UI thread only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "uikit/LocaleTable.h"
#include "uikit/ZipArchive.h"

namespace uikit {

class SkinStore {
public:
    static SkinStore& Instance();

    // The bytes must stay valid while windows use them (a loaded resource does).
    void SetArchive(const void* data, size_t size) { archive_ = ZipArchive(data, size); }
    const ZipArchive& Archive() const { return archive_; }
    bool HasFile(std::string_view path) const { return archive_.Exists(path); }

    void SetResourceFolder(std::wstring folder) { folder_ = std::move(folder); }
    const std::wstring& ResourceFolder() const { return folder_; }

    // Loads a locale file from the archive; a missing or broken file leaves the table
    // empty, so every text shows its id.
    bool LoadLocale(std::string_view path);
    const LocaleTable& Locale() const { return locale_; }
    std::string Text(std::string_view id) const { return locale_.Lookup(id); }

private:
    ZipArchive archive_;
    std::wstring folder_;
    LocaleTable locale_;
};

}  // namespace uikit
