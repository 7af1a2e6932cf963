// Cutting emitted events into update records.

#include "corvane/src/run/event_parts.h"

#include "corvane/src/run/audio_loop.h"

#include "base/src/stop.h"
#include "corvane/src/run/messages.h"

#include <algorithm>
#include <bit>
#include <string>

namespace corvane::run
{
namespace
{

using tarnel::data_type::PrimitiveType;
using tarnel::run::io::DataRef;
using tarnel::run::io::ElementSlice;

std::uint64_t ceil_div(std::uint64_t value, std::uint64_t by) noexcept
{
    return value / by + (value % by != 0 ? 1 : 0);
}

[[noreturn]] void stop_type(PrimitiveType expected, PrimitiveType found) noexcept
{
    const std::string_view want = tarnel::data_type::debug_text(expected);
    const std::string_view got = tarnel::data_type::debug_text(found);
    base::fatal_stopf(messages::payload_type, std::string(want).c_str(), std::string(got).c_str());
}

// The word element type of an atom payload; other forms stop.
std::uint8_t word_type(const DataRef& payload) noexcept
{
    if (payload.events() != nullptr)
    {
        if (payload.events()->shape().structured)
            base::fatal_stop(messages::structured_payload);
        base::fatal_stop(messages::event_payload);
    }
    switch (payload.element_type().element())
    {
    case PrimitiveType::unit:
        base::fatal_stop(messages::unit_payload);
    case PrimitiveType::bool_:
        return 0;
    case PrimitiveType::i32:
        return 1;
    case PrimitiveType::f32:
        return 2;
    case PrimitiveType::i64:
    case PrimitiveType::f64:
        break;
    }
    base::fatal_stop(messages::wide_payload);
}

PrimitiveType primitive_of_word_type(std::uint8_t element_type) noexcept
{
    return element_type == 0   ? PrimitiveType::bool_
           : element_type == 1 ? PrimitiveType::i32
                               : PrimitiveType::f32;
}

const ElementSlice& values_of(const DataRef& payload) noexcept
{
    if (const ElementSlice* uniform = payload.uniform_values())
        return *uniform;
    return payload.stream_data()->values;
}

std::uint32_t word_at(const ElementSlice& values, std::size_t i) noexcept
{
    switch (values.element_type())
    {
    case PrimitiveType::bool_:
        return static_cast<const bool*>(values.data())[i] ? 1 : 0;
    case PrimitiveType::i32:
        return static_cast<std::uint32_t>(static_cast<const std::int32_t*>(values.data())[i]);
    default:
        return std::bit_cast<std::uint32_t>(static_cast<const float*>(values.data())[i]);
    }
}

// The 130 lanes of a note-activity probe's uniform I32 payload: velocities, then onset flags (maybe cut).
updates::NoteActivityLanes note_activity(const DataRef& payload) noexcept
{
    const ElementSlice* values = payload.uniform_values();
    if (values == nullptr)
        base::fatal_stop(messages::note_activity_uniform);
    if (values->element_type() != PrimitiveType::i32)
        stop_type(PrimitiveType::i32, values->element_type());
    base::check(values->size() >= note_activity_lanes, messages::note_activity_lanes);
    const auto* lanes = static_cast<const std::int32_t*>(values->data());
    updates::NoteActivityLanes out{};
    for (std::size_t i = 0; i < note_activity_lanes; ++i)
    {
        const std::int32_t velocity = lanes[i];
        const bool has_flag = note_activity_lanes + i < values->size();
        if (velocity >= 1 && velocity <= 127 && has_flag)
            out[i] = {static_cast<std::uint8_t>(lanes[note_activity_lanes + i] != 0 ? 1 : 0),
                      static_cast<std::uint8_t>(velocity)};
        else
            out[i] = {2, 0};
    }
    return out;
}

} // namespace

EventParts EventParts::create(const tarnel::run::EmittedEvent& event) noexcept
{
    EventParts plan;
    plan.chain = event.call_sites;
    plan.place = {event.pipeline.value, event.stage, event.segment.start, event.segment.end};
    if (event.payload)
    {
        if (static_cast<std::uint32_t>(event.code) >= note_activity_first_id)
        {
            plan.first_kind = EventPartKind::first_with_structure;
            plan.structured = note_activity(*event.payload);
        }
        else
        {
            plan.first_kind = EventPartKind::first_with_atoms;
            plan.element_type = word_type(*event.payload);
            plan.words = event.payload;
            plan.word_count = values_of(*event.payload).size();
        }
    }
    plan.parts = std::max<std::uint64_t>({ceil_div(plan.chain.size(), call_frames_per_part),
                                          ceil_div(plan.word_count, payload_words_per_part), 1});
    return plan;
}

void EventParts::words_of(const DataRef& payload, std::uint8_t element_type, std::uint64_t first,
                          std::span<std::uint32_t, payload_words_per_part> out) noexcept
{
    const ElementSlice& values = values_of(payload);
    const PrimitiveType expected = primitive_of_word_type(element_type);
    if (values.element_type() != expected)
        stop_type(expected, values.element_type());
    for (std::size_t i = 0; i < payload_words_per_part && first + i < values.size(); ++i)
        out[i] = word_at(values, first + i);
}

updates::EventPart EventParts::part(std::uint64_t index, VoiceId serial,
                                    std::uint32_t event_id) const noexcept
{
    updates::EventPart part;
    part.voice_serial = serial;
    part.event_id = event_id;
    if (index == 0)
    {
        part.kind = first_kind;
        part.element_type = element_type;
        part.payload_word_count = word_count;
        part.place = place;
        part.chain_length = chain.size();
    }
    else
        part.kind = EventPartKind::continuation;
    for (std::size_t i = 0; i < call_frames_per_part && index * call_frames_per_part + i < chain.size(); ++i)
    {
        const tarnel::program::CallSite& site = chain[index * call_frames_per_part + i];
        part.frames.call_frames[i] = {site.pipeline.value, site.stage};
    }
    if (words)
        words_of(*words, element_type, index * payload_words_per_part, part.frames.payload_words);
    return part;
}

updates::EventPart EventParts::structured_part(VoiceId serial, std::uint32_t event_id) const noexcept
{
    updates::EventPart part;
    part.kind = EventPartKind::structured;
    part.voice_serial = serial;
    part.event_id = event_id;
    part.use_lanes();
    part.lanes = *structured;
    return part;
}

void RunnerAudioLoop::report_event(UpdateProducer& link, const tarnel::run::EmittedEvent& event,
                                   VoiceId serial, RetireSink& retire) noexcept
{
    const EventParts plan = EventParts::create(event);
    const auto event_id = static_cast<std::uint32_t>(event.code);
    const std::uint64_t needed = plan.parts + (plan.structured ? 1 : 0) + (reports_.block_timing ? 1 : 0) +
                                 (reports_.pending_program_swapped ? 1 : 0);
    if (reports_.free_event_room() < needed)
    {
        ++reports_.events_dropped; // one per event, whatever its size; pending reports stay pending
        return;
    }
    if (reports_.block_timing)
    {
        push_update(link, RunnerUpdate(*reports_.block_timing), retire);
        reports_.block_timing.reset();
    }
    if (reports_.pending_program_swapped)
    {
        push_update(link,
                    RunnerUpdate(updates::ProgramSwapped{*reports_.pending_program_swapped, true,
                                                         reports_.pending_swap_frame}),
                    retire);
        reports_.pending_program_swapped.reset();
    }
    for (std::uint64_t k = 0; k < plan.parts; ++k)
        push_update(link, RunnerUpdate(plan.part(k, serial, event_id)), retire);
    if (plan.structured)
        push_update(link, RunnerUpdate(plan.structured_part(serial, event_id)), retire);
    reports_.events_sent += needed;
}

void RunnerAudioLoop::report_event(UpdateProducer& link, updates::VoiceEvent&& record,
                                   RetireSink& retire) noexcept
{
    reports_.flush_swap_report_ahead(link, retire);
    push_update(link, RunnerUpdate(std::move(record)), retire);
}

} // namespace corvane::run
