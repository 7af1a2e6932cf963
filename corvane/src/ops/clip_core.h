#pragma once
// The ports every clip core shares: input 0, the body distance, and outputs 0 and 1, the tail distance and
// the active flag, split off before a clip core renders the rest. Audio thread.

#include "tarnel/src/run/io/data.h"
#include "tarnel/src/run/processor.h"

#include <algorithm>
#include <cstddef>
#include <span>

namespace corvane::ops
{

// The body distance over one block: one value (uniform) or one per frame.
struct BodyDistance
{
    tarnel::run::io::ChannelRef<float> values;
    bool uniform = false;

    // The value at frame j; past the last frame, the last one.
    float at(std::size_t j) const noexcept
    {
        return values[uniform || values.frames() == 0 ? 0 : std::min(j, values.frames() - 1)];
    }
};

struct ClipCorePorts
{
    BodyDistance body;
    std::span<float> tail; // one f32 per frame
    bool* active;
};

// Audio thread. The shared ports of a clip core that takes at least `inputs` inputs and four outputs, each
// cut to its range: a body distance of another shape, an active flag that is not one uniform Bool and
// ranges of different lengths stop with their texts.
ClipCorePorts split_clip_core(const tarnel::run::ProcessorCtx& ctx, std::size_t inputs) noexcept;

} // namespace corvane::ops
