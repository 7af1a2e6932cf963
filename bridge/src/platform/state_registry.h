#pragma once
// The application's managed state: at most one value per type, registered on the main thread and looked up
// from any thread. Values live as long as the registry.

#include "base/src/result.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>

namespace bridge::platform
{

class StateRegistry
{
public:
    // Refused when a value of that type is registered already; the first stays.
    template <class T> [[nodiscard]] base::Result<void> manage(T value)
    {
        return put(typeid(T), std::make_shared<T>(std::move(value)), typeid(T).name());
    }
    // The value of type T, or nullptr when none was registered. Any thread.
    template <class T> T* state() const { return static_cast<T*>(get(typeid(T))); }

private:
    base::Result<void> put(std::type_index type, std::shared_ptr<void> value, std::string_view type_name);
    void* get(std::type_index type) const;

    mutable std::mutex mutex_;
    std::map<std::type_index, std::shared_ptr<void>> values_;
};

} // namespace bridge::platform
