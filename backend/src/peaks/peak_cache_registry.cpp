// Evicting the registry's entries for the workspace subscriber.

#include "backend/src/peaks/peak_cache_registry.h"

namespace backend::peaks
{

void PeakCacheFiles::clear() noexcept
{
    files.clear();
    aliases.clear();
}

void PeakCacheFiles::forget(const std::filesystem::path& canonical)
{
    files.erase(canonical);
    std::erase_if(aliases, [&](const auto& alias) { return alias.second == canonical; });
}

} // namespace backend::peaks
