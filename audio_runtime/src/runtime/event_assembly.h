#pragma once
// Puts events back together from the parts the audio thread cut them into, one update record at a time.
// Audio loop worker.

#include "corvane/src/run/updates.h"

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace audio_runtime::runtime
{

using corvane::run::updates::CallSiteWords;
using corvane::run::updates::EventPart;
using corvane::run::updates::NoteActivityLanes;

struct EventPayload
{
    struct None
    {
        friend bool operator==(const None&, const None&) = default;
    };
    using Bools = std::vector<std::uint8_t>; // 0 or 1 each
    using Integers = std::vector<std::int32_t>;
    using Floats = std::vector<float>;
    using Value = std::variant<None, Bools, Integers, Floats, NoteActivityLanes>;
};

struct AssembledEvent
{
    EventPayload::Value payload;
    std::array<std::uint64_t, 4> place{}; // emitting pipeline, emitting stage, segment start, segment end
    corvane::run::VoiceId voice = 0;
    std::uint32_t event_id = 0;
    std::vector<CallSiteWords> chain; // outermost first

    // The typed payload of the collected words: bools for element type 0, integers for 1, floats otherwise.
    static EventPayload::Value finish(std::uint8_t element_type, const std::vector<std::uint32_t>& words);
};

class EventAssembly
{
public:
    // A complete event when `part` completes one. Parts out of order discard the event in progress.
    std::optional<AssembledEvent> push_part(const EventPart& part);

private:
    struct InProgress
    {
        AssembledEvent event;
        corvane::run::EventPartKind first_kind{};
        std::uint8_t element_type = 0;
        std::uint64_t chain_length = 0;
        std::uint64_t word_count = 0;
        std::uint64_t parts_left = 0; // further parts still needed
        std::vector<std::uint32_t> words;
    };

    // Adds up to one part's frames and words, never past the announced lengths.
    static void append_part(InProgress& progress, const EventPart& part);
    std::optional<AssembledEvent> complete_unless_structured();

    std::optional<InProgress> progress_;
};

// The float values of the payload; an empty list for an empty bool or integer payload; none otherwise.
std::optional<std::vector<float>> copy_report_payload(const AssembledEvent& event);

} // namespace audio_runtime::runtime
