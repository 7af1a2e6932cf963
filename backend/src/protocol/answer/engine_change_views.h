/*
 * Carries one engine change at a time as plain data: AudioEngineChangePayload wraps a variant
 * whose held alternative says which kind of change occurred. Values that may be missing are
 * optionals, so "none" stays distinct from zero. Equality is defaulted throughout and runs member
 * by member down through the variant.
 */
#pragma once
// The payload records of the "audio_engine_changed" event, one per kind of engine change, owning their
// contents. Plain values; any thread.

#include "backend/src/protocol/answer/diagnostic_views.h"
#include "backend/src/protocol/answer/process_views.h"
#include "backend/src/protocol/project_id.h"
#include "corvane/src/document/uuid_id.h"

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace backend::protocol::answer
{

// None for the project: nothing plays.
struct ActiveProjectChangedPayload
{
    // The type does not tie these three together: an error may stand with or without a project, so
    // a reader checks each one separately.
    std::optional<protocol::ProjectId> project;
    std::optional<std::uint32_t> sample_rate;
    std::optional<OutputDeviceError> error;
    friend bool operator==(const ActiveProjectChangedPayload&, const ActiveProjectChangedPayload&) = default;
};

struct PendingSampleRateChangedPayload
{
    std::optional<std::uint32_t> sample_rate;
    friend bool operator==(const PendingSampleRateChangedPayload&,
                           const PendingSampleRateChangedPayload&) = default;
};

struct VoiceStartedPayload
{
    std::uint32_t id = 0;
    corvane::document::ClipId clip;
    bool preview = false;
    friend bool operator==(const VoiceStartedPayload&, const VoiceStartedPayload&) = default;
};

struct VoiceEndedPayload
{
    // Only the id is carried, so a receiver that needs the clip or the preview flag must have kept
    // them from the VoiceStartedPayload with the same id.
    std::uint32_t id = 0;
    friend bool operator==(const VoiceEndedPayload&, const VoiceEndedPayload&) = default;
};

struct LoadFailuresChangedPayload
{
    protocol::ProjectId project;
    // Compared in order, unlike IdMap: the same failures in another order make the payloads
    // unequal.
    std::vector<AssetCheckFailure> failures;
    friend bool operator==(const LoadFailuresChangedPayload&, const LoadFailuresChangedPayload&) = default;
};

struct AudioEngineChangePayload
{
    // Alternatives are compared before contents, so a started and an ended voice with id 7 are
    // unequal. A default-built payload holds the first alternative, with all its optionals empty.
    std::variant<ActiveProjectChangedPayload, PendingSampleRateChangedPayload, VoiceStartedPayload,
                 VoiceEndedPayload, LoadFailuresChangedPayload>
        value;
    friend bool operator==(const AudioEngineChangePayload&, const AudioEngineChangePayload&) = default;
};

} // namespace backend::protocol::answer
