// The timeline clock over one block. Audio thread, apart from making the state.

#include "corvane/src/ops/timeline_clock.h"

#include "corvane/src/ops/frame.h"
#include "corvane/src/ops/messages.h"
#include "corvane/src/ops/playhead.h"
#include "tarnel/src/ops/engine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

namespace corvane::ops
{
namespace
{

namespace io = tarnel::run::io;
namespace processors = tarnel::run::processors;

constexpr float far = std::numeric_limits<float>::max();

// The value of a parameter at frame j; a dense one shorter than the block holds its last frame.
float value_at(const Piecewise<float>& values, std::size_t j) noexcept
{
    if (values.is_constant() || values.frames() == 0)
        return values.is_constant() ? values.value() : 0.0f;
    return values.at(std::min(j, values.frames() - 1));
}

// Per frame of the block: the beat, the beats per frame and whether the clock ran.
struct ClockFrames
{
    std::span<double> beats;
    std::span<double> steps;
    std::span<std::uint8_t> running;
};

ClockFrames advance(TimelineClockState& clock, const processors::TimelineClock& params,
                    const Piecewise<float>& body, const Piecewise<float>& head, const Piecewise<float>& tempo,
                    std::size_t n, tarnel::run::Arena& arena) noexcept
{
    ClockFrames frames{arena.allocate<double>(n), arena.allocate<double>(n),
                       arena.allocate_zeroed<std::uint8_t>(n)};
    for (std::size_t j = 0; j < n; ++j)
    {
        const float h = value_at(body, j);
        const float i = value_at(head, j);
        const double p = static_cast<double>(clamped_tempo(value_at(tempo, j))) / 60.0 / params.sample_rate;
        frames.steps[j] = p;
        if (h <= i)
        {
            if (!clock.started)
            {
                // Within a frame of the exact moment the clock keeps the fraction; a late start begins at
                // the head's first beat.
                const float x = i - h < 1.0f ? h : i;
                clock.beat = -static_cast<double>(x) * p;
                clock.started = true;
            }
            frames.running[j] = 1;
            frames.beats[j] = clock.beat;
            clock.beat += p;
        }
        else
            frames.beats[j] = clock.started ? clock.beat : -static_cast<double>(h) * p;
        if (clock.started || h < far)
            clock.last_position = frames.beats[j];
    }
    return frames;
}

// The playhead rate after a block of n > 0 frames: the tempo while running; before the first start, the
// tempo scaled by how fast the body distance falls, so a transport that moves towards the start reads as
// moving.
float block_rate(const TimelineClockState& clock, const ClockFrames& frames, const Piecewise<float>& body,
                 const Piecewise<float>& tempo, std::size_t n) noexcept
{
    const float beats_per_second = clamped_tempo(value_at(tempo, n - 1)) / 60.0f;
    if (frames.running[n - 1] != 0)
        return beats_per_second;
    if (clock.started)
        return 0.0f;
    const float first = clock.previous_body ? *clock.previous_body : value_at(body, 0);
    const std::size_t span = clock.previous_body ? n : n - 1;
    const float last = value_at(body, n - 1);
    if (span == 0 || !(first < far) || !(last < far))
        return 0.0f;
    return beats_per_second * (first - last) / static_cast<float>(span);
}

void write_distances(tarnel::run::ProcessorCtx& ctx, const processors::TimelineClock& params,
                     const ClockFrames& frames, std::size_t n) noexcept
{
    io::DataMut end_view = ctx.outputs[0].slice_frames(ctx.output_start, ctx.output_end);
    std::span<float> end = end_view.flat_mut<float>();
    for (std::size_t j = 0; j < std::min(n, end.size()); ++j)
        end[j] =
            frames.running[j] != 0
                ? static_cast<float>(std::fmax((params.end_beat - frames.beats[j]) / frames.steps[j], 0.0))
                : far;
    const std::vector<double>& items = params.timeline->item_body_beats;
    const std::size_t item_outputs = std::min(items.size(), ctx.outputs.size() - 3);
    for (std::size_t k = 0; k < item_outputs; ++k)
    {
        io::DataMut view = ctx.outputs[3 + k].slice_frames(ctx.output_start, ctx.output_end);
        std::span<float> out = view.flat_mut<float>();
        for (std::size_t j = 0; j < std::min(n, out.size()); ++j)
        {
            // Within half a frame of the item's body start, past it, or NaN: the item's body has begun.
            const double frames_ahead = (items[k] - frames.beats[j]) / frames.steps[j];
            out[j] = frames_ahead >= 0.5 ? static_cast<float>(frames_ahead) : 0.0f;
        }
    }
}

} // namespace

const tarnel::run::StateTypeId TimelineClockState::state_type = tarnel::run::state_type_ids::timeline_clock;

void TimelineClockState::reset() noexcept
{
    last_position.reset();
    previous_body.reset();
    beat = 0;
    rate = 0;
    started = false;
}

std::unique_ptr<tarnel::run::ProcessorState> new_timeline_clock_state(const tarnel::run::Processor&)
{
    return std::make_unique<TimelineClockState>();
}

tarnel::run::RunResult process_timeline_clock(const tarnel::run::Processor& processor,
                                              tarnel::run::ProcessorCtx& ctx,
                                              tarnel::run::ProcessorState* state,
                                              tarnel::run::RunContext& context) noexcept
{
    TimelineClockState& clock = state_as<TimelineClockState>(state, messages::timeline_clock);
    const auto* params = processor.get_if<processors::TimelineClock>();
    base::check(params != nullptr, messages::timeline_clock_of_another_kind);
    const Piecewise<float> body = read_parameter<float>(ctx, 0);
    const Piecewise<float> head = read_parameter<float>(ctx, 1);
    const Piecewise<float> tempo = read_parameter<float>(ctx, 2);
    const std::size_t n = ctx.output_end - ctx.output_start;
    ClockFrames frames;
    if (n > 0)
    {
        frames = advance(clock, *params, body, head, tempo, n, context.arena);
        clock.rate = block_rate(clock, frames, body, tempo, n);
        clock.previous_body = value_at(body, n - 1);
    }
    if (ctx.outputs.size() < 3) [[unlikely]]
        base::fatal_stop(messages::timeline_three_outputs);
    bool& active = ctx.outputs[1].slice_frames(ctx.output_start, ctx.output_end).into_scalar<bool>();
    active = !clock.last_position || params->end_beat > *clock.last_position;
    write_playhead(ctx.outputs[2].slice_frames(ctx.output_start, ctx.output_end),
                   clock.last_position ? static_cast<float>(*clock.last_position) : 0.0f, clock.rate);
    if (n > 0)
        write_distances(ctx, *params, frames, n);
    return {};
}

} // namespace corvane::ops
