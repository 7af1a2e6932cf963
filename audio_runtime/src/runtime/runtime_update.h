#pragma once
// What the audio runtime hands its update subscribers: voice life cycles, readings resolved against the
// build that played them, and the reason the loop stopped. Made on the audio loop's worker; plain values.

#include "corvane/src/build/shared_compile_state.h"
#include "corvane/src/document/uuid_id.h"
#include "corvane/src/run/updates.h"
#include "parvo/src/output/errors.h"
#include "tarnel/src/hir/origin.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace audio_runtime::runtime
{

using corvane::document::ClipId;
using corvane::run::VoiceId;
using WallClock = std::chrono::steady_clock;
using WallInstant = WallClock::time_point;
// A resolved scope entry: the word and the instance of one call or event stage.
using ScopeEntry = tarnel::hir::OriginItem;

// The values a reading kind carries; the fields its kind does not use stay empty.
struct ReadingValues
{
    std::vector<float> floats; // two for kinds 4 to 6, the list for 0 to 3, 13 and 14, one for 15
    std::int32_t integer = 0;  // the first value of an integer probe
    bool flag = false;         // validity of an integer value, or the first bool
    std::optional<corvane::run::updates::NoteActivityLanes> lanes;

    friend bool operator==(const ReadingValues&, const ReadingValues&) = default;
};

struct Reading
{
    std::uint8_t kind = 0;
    std::vector<ScopeEntry> scope;
    ReadingValues values;
    // The probe record as the build laid it out (its scope key and fields); none for a built-in reading.
    std::optional<corvane::build::ProbeRecord> probe;
    ClipId clip;
    WallInstant time;
    std::uint64_t frames = 0; // segment end less segment start
    VoiceId voice = 0;

    friend bool operator==(const Reading&, const Reading&) = default;
};

struct VoiceStarted
{
    VoiceId voice = 0;
    ClipId clip;
    std::uint8_t preview = 0;
    friend bool operator==(const VoiceStarted&, const VoiceStarted&) = default;
};
struct VoiceEnded
{
    VoiceId voice = 0;
    friend bool operator==(const VoiceEnded&, const VoiceEnded&) = default;
};
struct VoiceFailed
{
    std::string message;
    VoiceId voice = 0;
    std::optional<ClipId> clip;
    friend bool operator==(const VoiceFailed&, const VoiceFailed&) = default;
};
struct LoopStopped
{
    parvo::output::AudioStreamError error;
    friend bool operator==(const LoopStopped&, const LoopStopped&) = default;
};

using RuntimeUpdate = std::variant<VoiceStarted, VoiceEnded, VoiceFailed, Reading, LoopStopped>;

} // namespace audio_runtime::runtime
