#pragma once
// The refusals of a store, exactly as printed; the store's name (its value type's full name) fills the gap.

namespace brenloc::store::messages
{

inline constexpr const char* read_refused =
    "Cannot read the `%.*s` store from inside one of its own mutations";
inline constexpr const char* write_refused = "Cannot write the `%.*s` store while it is in use: from inside "
                                             "one of its own notifications or mutations, or "
                                             "while a `read()` of it is held";
inline constexpr const char* subscribe_refused =
    "Cannot subscribe to the `%.*s` store from inside one of its own notifications";
inline constexpr const char* unsubscribe_refused =
    "Cannot unsubscribe from the `%.*s` store from inside one of its own notifications";
inline constexpr const char* moved_in_use = "brenloc::store: the `%.*s` store was moved while it was in use";

} // namespace brenloc::store::messages
