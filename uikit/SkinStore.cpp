/*
 * Keeps one store per process, created on first use, and reloads its locale table from the current
 * archive.
 */
#include "uikit/SkinStore.h"

namespace uikit {

SkinStore& SkinStore::Instance() {
    static SkinStore store;
    return store;
}

bool SkinStore::LoadLocale(std::string_view path) {
    locale_.Clear();
    auto bytes = archive_.Read(path);
    if (!bytes) return false;
    return locale_.Load(bytes->data(), bytes->size());
}

}  // namespace uikit
