#pragma once
// What the engine asks of the playing build: voices started from triggers, and the program parameters
// behind a clip's inputs, device parameters and modulator parameters. State thread; none of it waits for
// the audio thread.

#include "audio_runtime/src/runtime/audio_runtime.h"
#include "corvane/src/document/input_path.h"
#include "corvane/src/document/source.h"
#include "corvane/src/run/voice_preparation.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace audio_runtime::runtime
{

// The answer to a trigger; the refusals of the preparation keep their codes.
enum class StartResult : std::uint8_t
{
    no_pipeline = 0,        // no current build, or the clip has no pipeline in it
    uses_stand_in = 1,      // the clip plays through the stand-in instrument
    param_out_of_range = 2, // an override names a voice param the pipeline lacks
    param_type = 3,         // an override's value does not fit its voice param
    not_running = 7,        // the audio loop is not running
    full = 8,               // the command ring is full
    sent = 9,               // the Start command was sent
};

// Prepares a voice of the clip on the current build and sends its Start. The overrides are taken over and
// freed on every refusal.
StartResult start_trigger(AudioRuntime& runtime, const ClipId& clip, std::uint64_t trigger_key,
                          std::vector<corvane::run::ParamOverride> overrides);
// Sends the Start of a prepared trigger, which must still hold its run state.
StartResult send_prepared_trigger(AudioRuntime& runtime, corvane::run::PreparedTrigger prepared);

// The program parameter id of a clip's target in the current build; none without a current build or an
// entry.
std::optional<std::uint64_t> runtime_find_trigger_target(AudioRuntime& runtime, const ClipId& clip,
                                                         const corvane::document::InputPath& target,
                                                         const corvane::document::Source& source);
std::optional<std::uint64_t> runtime_find_voice(AudioRuntime& runtime, const ClipId& clip,
                                                const corvane::document::DeviceParamPath& path);
std::optional<std::uint64_t> runtime_find_param(AudioRuntime& runtime, const ClipId& clip,
                                                const corvane::document::ModulatorId& modulator,
                                                const corvane::document::ModulatorParamId& param);

} // namespace audio_runtime::runtime
