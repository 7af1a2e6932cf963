#pragma once
// How one event a voice's program emitted is cut into fixed-size update records: a first part, continuations
// of 8 call frames and 32 payload words each, and for a note-activity probe one part of its 130 lanes. Audio
// thread; nothing is allocated.

#include "corvane/src/run/updates.h"
#include "tarnel/src/run/context.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace corvane::run
{

// Event ids from here on name a note-activity probe.
inline constexpr std::uint32_t note_activity_first_id = 1u << 24;

// An event as the callback hands it over: what the run machine recorded, with the voice's serial.
struct ReportedEvent
{
    const tarnel::run::EmittedEvent* event = nullptr;
    VoiceId serial = 0;
};

struct EventParts
{
    EventPartKind first_kind = EventPartKind::first_without_payload;
    std::uint8_t element_type = 0;
    std::optional<tarnel::run::io::DataRef> words; // the payload the words come from
    std::uint64_t word_count = 0;
    std::span<const tarnel::program::CallSite> chain;
    std::array<std::uint64_t, 4> place{};
    std::uint64_t parts = 1; // first part and continuations
    std::optional<updates::NoteActivityLanes> structured;

    // Audio thread. The parts plan of an emitted event; payload forms the build never makes stop.
    static EventParts create(const tarnel::run::EmittedEvent& event) noexcept;
    // Audio thread. Copies up to 32 words of `payload` from word `first` on into `out`; the rest stays zero.
    static void words_of(const tarnel::run::io::DataRef& payload, std::uint8_t element_type,
                         std::uint64_t first, std::span<std::uint32_t, payload_words_per_part> out) noexcept;
    // Audio thread. Part `index` (0 the first part) of the event, for the voice `serial`.
    updates::EventPart part(std::uint64_t index, VoiceId serial, std::uint32_t event_id) const noexcept;
    // Audio thread. The structured part; only when `structured` holds lanes.
    updates::EventPart structured_part(VoiceId serial, std::uint32_t event_id) const noexcept;
};

} // namespace corvane::run
