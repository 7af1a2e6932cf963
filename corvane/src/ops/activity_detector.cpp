// ActivityDetector over one block: a channel is measured where it lies, a uniform or short one through the
// detector's work buffer. Audio thread, apart from making the state.

#include "corvane/src/ops/activity_detector.h"

#include "base/src/stop.h"
#include "corvane/src/ops/frame.h"
#include "corvane/src/ops/messages.h"
#include "tarnel/src/run/processor.h"

#include <algorithm>
#include <span>

namespace corvane::ops
{
namespace
{

namespace io = tarnel::run::io;
using wobrix::analysis::threshold::ActivityDetector;

// One channel of the block's n frames into the detector.
void measure_channel(ActivityDetector& detector, std::size_t index, const io::ChannelRef<float>& channel,
                     std::size_t n) noexcept
{
    bool contiguous = channel.stride() == 1 || channel.frames() <= 1;
    if (contiguous && channel.frames() == n)
    {
        detector.measure(index, std::span<const float>(channel.data(), n));
        return;
    }
    // At most a work buffer's frames. Strided frames are read in place: the same sum, in the same order, as a
    // copy would give. A uniform (one-frame) or short channel counts as its first value on every frame, so
    // that a uniform input has its value as its RMS.
    std::span<float> scratch = detector.scratch();
    std::size_t m = std::min(n, scratch.size());
    if (channel.frames() == m)
    {
        detector.measure_strided(index, channel.data(), m, channel.stride());
        return;
    }
    std::fill_n(scratch.begin(), m, channel.frames() > 0 ? channel[0] : 0.0f);
    detector.measure(index, scratch.first(m));
}

} // namespace

const tarnel::run::StateTypeId ActivityDetectorState::state_type =
    tarnel::run::state_type_ids::activity_detector;

ActivityDetectorState::ActivityDetectorState(std::uint64_t hold_frames, std::uint64_t max_block_len,
                                             float threshold_db, std::uint16_t channels)
    : detector(hold_frames, max_block_len, threshold_db, channels)
{
}

void ActivityDetectorState::reset() noexcept
{
    detector.reset();
}

std::unique_ptr<tarnel::run::ProcessorState>
new_activity_detector_state(const tarnel::run::Processor& processor)
{
    const auto* payload = processor.get_if<tarnel::run::processors::ActivityDetector>();
    base::check(payload != nullptr, messages::activity_detector_of_another_kind);
    return std::make_unique<ActivityDetectorState>(payload->hold_frames, payload->max_block_len,
                                                   payload->threshold_db, payload->channels);
}

tarnel::run::RunResult process_activity_detector(const tarnel::run::Processor&,
                                                 tarnel::run::ProcessorCtx& ctx,
                                                 tarnel::run::ProcessorState* state,
                                                 tarnel::run::RunContext&) noexcept
{
    ActivityDetector& detector = state_as<ActivityDetectorState>(state, messages::activity_detector).detector;
    io::DataRef input = cut_input(ctx, 0);
    std::size_t n = ctx.input_end > ctx.input_start ? ctx.input_end - ctx.input_start : 0;
    for (std::size_t c = 0; c < detector.channel_count(); ++c)
        measure_channel(detector, c, input.channel<float>(c), n);
    bool active = detector.is_active();

    if (ctx.outputs.empty()) [[unlikely]]
        io::detail::stop_index(0, 0);
    // The shape first, then the element type, then the width, as the scalar view checks them.
    ctx.outputs[0].slice_frames(ctx.output_start, ctx.output_end).scalar_mut<bool>() = active;
    return {};
}

} // namespace corvane::ops
