#pragma once
// What changed in the audio engine, as its store tells its subscribers and the windows learn it: the playing
// project with its rate and device error, the rate waiting for the next activation, voices starting and
// ending, and the load failures of the playing build. Plain values; state thread.

#include "backend/src/audio_engine/audio_engine_error.h"
#include "backend/src/audio_engine/audio_engine_request.h"
#include "backend/src/protocol/answer/process_views.h"
#include "backend/src/protocol/project_id.h"
#include "base/src/result.h"
#include "corvane/src/document/uuid_id.h"
#include "corvane/src/run/load_failures.h"

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace backend::audio_engine
{

struct AudioEngineChange
{
    // No project: nothing plays. The rate is the one the loop runs at.
    struct ActiveProjectChanged
    {
        std::optional<protocol::ProjectId> project;
        std::optional<std::uint32_t> sample_rate;
        std::optional<protocol::answer::OutputDeviceError> error;
        friend bool operator==(const ActiveProjectChanged&, const ActiveProjectChanged&) = default;
    };
    // None: the pending rate was taken or never set.
    struct PendingSampleRateChanged
    {
        std::optional<std::uint32_t> sample_rate;
        friend bool operator==(const PendingSampleRateChanged&, const PendingSampleRateChanged&) = default;
    };
    struct VoiceStarted
    {
        VoiceId id = 0;
        corvane::document::ClipId clip;
        bool preview = false;
        friend bool operator==(const VoiceStarted&, const VoiceStarted&) = default;
    };
    struct VoiceEnded
    {
        VoiceId id = 0;
        friend bool operator==(const VoiceEnded&, const VoiceEnded&) = default;
    };
    struct LoadFailuresChanged
    {
        protocol::ProjectId project;
        std::vector<corvane::run::AssetLoadFailure> failures;
        friend bool operator==(const LoadFailuresChanged&, const LoadFailuresChanged&) = default;
    };

    std::variant<ActiveProjectChanged, PendingSampleRateChanged, VoiceStarted, VoiceEnded,
                 LoadFailuresChanged>
        value;

    friend bool operator==(const AudioEngineChange&, const AudioEngineChange&) = default;
};

using AudioEngineChanges = std::vector<AudioEngineChange>;
// No change list (nothing changed), the changes in the order they happened (possibly none), or the refusal.
using AudioEngineOutcome = base::Result<std::optional<AudioEngineChanges>, AudioEngineError>;

} // namespace backend::audio_engine
