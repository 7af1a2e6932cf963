// NoteActivityMeter over one block: the slots follow the events, the block's report is built in a table on
// the stack and written out. Audio thread, apart from making the state.

#include "corvane/src/ops/note_activity_meter.h"

#include "base/src/stop.h"
#include "corvane/src/ops/frame.h"
#include "corvane/src/ops/messages.h"
#include "tarnel/src/data_type/event_kind.h"
#include "tarnel/src/run/processor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace corvane::ops
{
namespace
{

namespace io = tarnel::run::io;

// Lanes of a note event as the meter reads them; the note id (lane 1) plays no part.
constexpr std::size_t kind_lane = 0;
constexpr std::size_t pitch_lane = 2;
constexpr std::size_t velocity_lane = 3;

} // namespace

const tarnel::run::StateTypeId NoteActivityState::state_type =
    tarnel::run::state_type_ids::note_activity_meter;

void NoteActivityState::reset() noexcept
{
    counts = {};
    levels = {};
}

std::size_t note_activity_slot(float pitch) noexcept
{
    float p = std::round(pitch);
    if (std::isnan(p))
        return note_activity_slots;
    if (p < 0.0f)
        return note_slot_below;
    if (p > 127.0f)
        return note_slot_above;
    return static_cast<std::size_t>(p);
}

std::uint8_t note_activity_level(float velocity) noexcept
{
    auto level = static_cast<std::uint8_t>(std::round(clamp(velocity, 0.0f, 1.0f) * 127.0f));
    return std::max<std::uint8_t>(level, 1);
}

std::unique_ptr<tarnel::run::ProcessorState> new_note_activity_state(const tarnel::run::Processor&)
{
    return std::make_unique<NoteActivityState>();
}

tarnel::run::RunResult process_note_activity_meter(const tarnel::run::Processor&,
                                                   tarnel::run::ProcessorCtx& ctx,
                                                   tarnel::run::ProcessorState* state,
                                                   tarnel::run::RunContext&) noexcept
{
    NoteActivityState& meter = state_as<NoteActivityState>(state, messages::note_activity_meter);
    io::DataRef input = cut_input(ctx, 0);
    const io::EventDataRef* events = input.events();
    if (events == nullptr || events->kind() != tarnel::data_type::EventKind::structured) [[unlikely]]
        base::fatal_stop(messages::note_activity_input_not_structured);
    std::span<const std::int32_t> kinds = events->field_values(kind_lane).typed<std::int32_t>();
    std::span<const float> pitches = events->field_values(pitch_lane).typed<float>();
    std::span<const float> velocities = events->field_values(velocity_lane).typed<float>();

    // The block's report: a slot's level (0 reports nothing; a held or started slot always has 1 or more)
    // and whether it started a note in this block.
    std::array<std::uint8_t, note_activity_slots> report_level = meter.levels;
    std::array<std::uint8_t, note_activity_slots> onset{};

    std::size_t count = std::min({kinds.size(), pitches.size(), velocities.size()});
    for (std::size_t i = 0; i < count; ++i)
    {
        std::size_t s = note_activity_slot(pitches[i]);
        if (s == note_activity_slots)
            continue;
        std::uint32_t& count_held = meter.counts[s];
        std::uint8_t& level = meter.levels[s];
        if (kinds[i] == note_off)
        {
            // The report keeps what the block showed: a note that ends here still sounded in it.
            if (count_held <= 1)
                level = 0;
            count_held -= std::min<std::uint32_t>(count_held, 1);
        }
        else if (kinds[i] == note_on)
        {
            std::uint8_t v = note_activity_level(velocities[i]);
            if (count_held != std::numeric_limits<std::uint32_t>::max())
                ++count_held;
            level = std::max(level, v);
            report_level[s] = std::max(report_level[s], v);
            onset[s] = 1;
        }
    }

    if (ctx.outputs.empty()) [[unlikely]]
        io::detail::stop_index(0, 0);
    io::DataMut output = ctx.outputs[0].slice_frames(ctx.output_start, ctx.output_end);
    const io::ElementSliceMut* uniform = output.uniform_values();
    if (uniform == nullptr) [[unlikely]]
        base::fatal_stop(messages::note_activity_output_not_uniform);
    std::span<std::int32_t> out = uniform->typed<std::int32_t>();
    // Levels, then onset flags, as far as the output's elements go.
    if (out.size() >= 2 * note_activity_slots)
    {
        // The declared width: fixed-length loops in groups of eight, which the compiler vectorises.
        constexpr std::size_t grouped = note_activity_slots / 8 * 8;
        for (std::size_t k = 0; k < grouped; k += 8)
            for (std::size_t j = 0; j < 8; ++j)
            {
                out[k + j] = report_level[k + j];
                out[note_activity_slots + k + j] = onset[k + j];
            }
        for (std::size_t k = grouped; k < note_activity_slots; ++k)
        {
            out[k] = report_level[k];
            out[note_activity_slots + k] = onset[k];
        }
        return {};
    }
    std::size_t levels = std::min(out.size(), note_activity_slots);
    for (std::size_t k = 0; k < levels; ++k)
        out[k] = report_level[k];
    for (std::size_t k = note_activity_slots; k < out.size(); ++k)
        out[k] = onset[k - note_activity_slots];
    return {};
}

} // namespace corvane::ops
