// The audio engine, settings and output device answers.

#include "backend/src/query/application_answers.h"

#include "backend/src/mapping/engine_change_payload.h"
#include "backend/src/query/entry_views.h"

#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace backend::query
{

namespace answer = protocol::answer;

// Fills the view from what the engine holds at the moment of the call and changes nothing in it.
// Fields with no source keep the view's defaults, so an engine with no active project and no
// runtime still gives a complete answer.
answer::AudioEngineView audio_engine_view(const audio_engine::AudioEngine& engine)
{
    answer::AudioEngineView view;
    if (const audio_engine::EngineState::Active* active = engine.state.active())
        view.project = active->project;
    view.voice_count = static_cast<std::uint32_t>(engine.voices.size());
    // Without a runtime there is no loop to ask, and both the rate and the buffer size stay unset.
    if (engine.runtime != nullptr)
    {
        parvo::loop::AudioLoop& loop = engine.runtime->audio_loop();
        view.sample_rate = loop.sample_rate();
        // The buffer size is asked for only when the loop gave a rate. A failed call, an empty
        // result and a size of 0 all leave the field unset; a reported 512 is passed on as 512.
        if (view.sample_rate)
            if (auto buffer = loop.stream_buffer_size(); buffer.ok() && *buffer && **buffer != 0)
                view.buffer_size = **buffer;
    }
    view.error = engine.device_error;
    view.pending_sample_rate = engine.pending_sample_rate;
    view.load_failures.reserve(engine.load_failures.size());
    for (const corvane::run::AssetLoadFailure& failure : engine.load_failures)
        view.load_failures.push_back(mapping::load_failure_view(failure));
    return view;
}

answer::SettingsView settings_view(const settings::Settings& settings,
                                   const std::optional<settings::SettingsError>& load_error)
{
    answer::SettingsView view;
    if (settings.default_authors)
        view.default_authors = *settings.default_authors;
    if (settings.output_device)
        view.output_device =
            answer::ChosenOutputDevice{settings.output_device->id, settings.output_device->name};
    // A stored 0 means that no size was chosen, so it is not sent as a number.
    if (settings.buffer_size != 0)
        view.buffer_size = settings.buffer_size;
    if (load_error)
        view.unsaved_reason = load_error->message();
    return view;
}

answer::QueryResult output_devices_answer(parvo::host::Host& host)
{
    parvo::host::HostResult<std::vector<std::unique_ptr<parvo::host::Device>>> listed = host.output_devices();
    if (!listed.ok())
        return base::fail(answer::QueryError{answer::QueryError::OutputDeviceList{}});
    answer::QueryAnswer::OutputDevices devices;
    std::span<const std::unique_ptr<parvo::host::Device>> remaining(*listed);
    // Each call takes the devices it has looked at off the front of `remaining`, which makes the
    // loop end. The span only points into `listed`, so that list has to outlive the loop.
    while (std::optional<answer::OutputDeviceInfo> device = output_device_view(remaining))
        devices.devices.push_back(std::move(*device));
    // A missing default device or an unreadable id does not fail the answer, as the listed devices
    // are still of use.
    if (std::unique_ptr<parvo::host::Device> fallback = host.default_output_device())
        if (parvo::host::HostResult<std::string> id = fallback->id(); id.ok())
            devices.default_device = output_device_id(*id);
    return answer::QueryAnswer{std::move(devices)};
}

} // namespace backend::query
