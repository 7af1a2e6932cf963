// The settings and recents listeners.

#include "bridge/src/store_events/store_listeners.h"

#include "bridge/src/store_events/emit_event.h"
#include "bridge/src/store_events/messages.h"

namespace bridge::store_events
{

// The settings argument goes unread. "null" is the JSON text for no value, not an empty string.
void emit_settings_changed(const platform::Emitter& emitter, const backend::settings::Settings&,
                           bool unchanged)
{
    if (!unchanged)
        emit_to_all_windows(emitter, messages::settings_changed, "null");
}

// Ignores the list itself in the same way; only the flag decides whether anything is sent.
void emit_recents_changed(const platform::Emitter& emitter, const backend::recents::Recents&, bool unchanged)
{
    if (!unchanged)
        emit_to_all_windows(emitter, messages::recents_changed, "null");
}

} // namespace bridge::store_events
