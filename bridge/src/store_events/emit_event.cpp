// Events to every window.

#include "bridge/src/store_events/emit_event.h"

#include "base/src/log.h"
#include "bridge/src/store_events/messages.h"

namespace bridge::store_events
{

// A refused send ends in a warning that names the event. The caller gets no result, so a listener
// simply goes on with its next event.
void emit_to_all_windows(const platform::Emitter& emitter, std::string_view name, std::string payload)
{
    const base::Result<void> sent = emitter.emit_all(std::string(name), std::move(payload));
    if (!sent.ok())
        base::log::warn(messages::log_target, messages::event_not_sent,
                        {{"event", name}, {"error", sent.error().message}});
}

} // namespace bridge::store_events
