#pragma once
// The listeners that tell every window when the settings or the recent projects changed; the windows then
// read the new value with a query. State thread, inside the store's notification.

#include "backend/src/recents/recents.h"
#include "backend/src/settings/settings.h"
#include "bridge/src/platform/emitter.h"

namespace bridge::store_events
{

// "settings_changed" with the payload null, unless the store reports the settings unchanged.
void emit_settings_changed(const platform::Emitter& emitter, const backend::settings::Settings& settings,
                           bool unchanged);
// "recents_changed" with the payload null, unless the store reports the list unchanged.
void emit_recents_changed(const platform::Emitter& emitter, const backend::recents::Recents& recents,
                          bool unchanged);

} // namespace bridge::store_events
