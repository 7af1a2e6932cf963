/*
 * Stores values type-erased by type; the mutex guards the map, not the values, whose users
 * synchronise themselves.
 */
#include "bridge/src/platform/state_registry.h"

namespace bridge::platform
{

base::Result<void> StateRegistry::put(std::type_index type, std::shared_ptr<void> value,
                                      std::string_view type_name)
{
    std::lock_guard lock(mutex_);
    if (!values_.emplace(type, std::move(value)).second)
        return base::fail_message("state of type " + std::string(type_name) + " is managed already");
    return {};
}

void* StateRegistry::get(std::type_index type) const
{
    std::lock_guard lock(mutex_);
    const auto found = values_.find(type);
    // The pointer stays valid after unlocking, as entries are never replaced or removed.
    return found == values_.end() ? nullptr : found->second.get();
}

} // namespace bridge::platform
