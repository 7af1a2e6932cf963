#pragma once
// The answers about the application rather than a project: the audio engine's state, the settings as the
// settings page shows them and the system's output devices. State thread; listing the devices opens each
// device and closes it again.

#include "backend/src/audio_engine/audio_engine.h"
#include "backend/src/protocol/answer/query_task.h"
#include "backend/src/settings/settings.h"
#include "backend/src/settings/settings_error.h"
#include "parvo/src/host/host.h"

#include <optional>

namespace backend::query
{

// What plays and how: the active project, its voices, the running stream's rate and buffer size (none while
// no stream runs, or for a size the platform does not report), the device error, the pending rate and the
// load failures of the build last handed over.
protocol::answer::AudioEngineView audio_engine_view(const audio_engine::AudioEngine& engine);

// The stored settings; `load_error`, kept from start, is the reason they are not being saved.
protocol::answer::SettingsView settings_view(const settings::Settings& settings,
                                             const std::optional<settings::SettingsError>& load_error);

// Every output device the host lists, in its order, and the default device's id formed like theirs (none
// without a default device, or when its id cannot be read). A host that cannot list its devices is refused
// with `output_device_list`.
protocol::answer::QueryResult output_devices_answer(parvo::host::Host& host);

} // namespace backend::query
