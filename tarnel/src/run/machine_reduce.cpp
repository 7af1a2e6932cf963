// The run machine's reductions (ReduceFirst, ReduceLast, ReduceAt) and its search (FindFirst): one value per
// channel out of the frames of the current frame. Audio thread only; the result comes from the run's arena.

#include "base/src/stop.h"
#include "tarnel/src/program/messages.h"
#include "tarnel/src/run/machine.h"
#include "tarnel/src/run/machine_messages.h"
#include "tarnel/src/run/value_registers.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace tarnel::run
{
namespace
{

namespace mm = machine_messages;
using data_type::PrimitiveType;
using program::Stage;

// Which frame of each channel a reduction keeps. The three stages share one path and differ in
// this choice.
enum class Pick
{
    first,
    last,
    at
};

const char* pick_name(Pick pick) noexcept
{
    return pick == Pick::first ? "ReduceFirst" : pick == Pick::last ? "ReduceLast" : "ReduceAt";
}

[[noreturn]] void stop_unsupported(const char* stage, PrimitiveType type) noexcept
{
    std::string_view name = data_type::debug_text(type);
    base::fatal_stopf(mm::reduce_unit, stage, static_cast<int>(name.size()), name.data());
}

// Writes one element per channel to `out`. `frames` must be at least 1, as the clamp uses frames -
// 1; run_reduction deals with an empty frame before calling. `index` may be null unless `pick` is
// `at`.
template <class T>
void reduce_channels(Pick pick, const io::DataRef& source, const io::DataRef* index, std::size_t frames,
                     std::span<T> out) noexcept
{
    // A uniform has the same value at every frame, so ReduceAt takes element 0 and does not look
    // at the index.
    bool uniform = source.uniform_values() != nullptr;
    for (std::size_t c = 0; c < out.size(); ++c)
    {
        std::size_t at = 0;
        if (pick == Pick::at && !uniform)
        {
            // Only the index's first frame counts; it is read before the source.
            io::ChannelRef<std::int32_t> chosen = index->channel<std::int32_t>(c);
            if (chosen.frames() == 0)
                base::fatal_stop(mm::index_needs_frame);
            std::int32_t v = chosen[0];
            // With 64 frames, an index of -5 gives 0, 10 gives 10 and 100 gives 63. Values up to 0
            // are settled before the cast, which would turn a negative one into a huge number and
            // so into the last frame.
            at = v <= 0 ? 0 : std::min(static_cast<std::size_t>(v), frames - 1);
        }
        io::ChannelRef<T> channel = source.channel<T>(c);
        std::size_t n = channel.frames();
        if (pick == Pick::at)
        {
            // The clamp went by the frame's count, not by this channel's length: in a frame of 64,
            // index 40 on a channel of 32 frames stops here.
            if (at >= n)
                base::fatal_stop(mm::index_after_clamp);
        }
        else if (n == 0)
            base::fatal_stopf(mm::reduce_needs_frame, pick_name(pick));
        else if (pick == Pick::last)
            at = n - 1;
        // For ReduceFirst `at` is still 0 from its declaration.
        out[c] = channel[at];
    }
}

// Writes for each channel the position of the first frame equal to the comparand, or `frames` if
// there is none. For 5, 7, 7, 9 in a frame of 4, seeking 7 gives 1 and seeking 3 gives 4, one past
// the last frame.
template <class T>
void find_channels(const io::DataRef& source, const io::DataRef& comparand, std::size_t frames,
                   std::span<std::int32_t> out) noexcept
{
    auto miss = static_cast<std::int32_t>(frames);
    for (std::size_t c = 0; c < out.size(); ++c)
    {
        io::ChannelRef<T> sought = comparand.channel<T>(c);
        io::ChannelRef<T> channel = source.channel<T>(c);
        // Every answer in a frame without frames is 0 (a match at 0 or a miss of 0 frames), so a stream
        // comparand that has no element there is never read: a zero-length segment must not stop the run.
        if (frames == 0)
        {
            out[c] = 0;
            continue;
        }
        if (sought.frames() == 0)
            base::fatal_stop(mm::comparand_needs_frame);
        // Only the comparand's first frame counts; a stream comparand is not compared frame by
        // frame.
        T x = sought[0];
        std::int32_t found = miss;
        if constexpr (std::is_same_v<T, bool>)
            if (channel.stride() == 1)
            {
                // A Bool is one byte, 0 or 1, so a contiguous channel (a loop's tail test every pass) is
                // searched many frames at a time.
                const void* hit = std::memchr(channel.data(), x ? 1 : 0, channel.frames());
                // The distance from the channel's start is the frame number, because a stride of 1
                // puts each frame one byte after the last.
                out[c] = hit == nullptr
                             ? miss
                             : static_cast<std::int32_t>(static_cast<const bool*>(hit) - channel.data());
                continue;
            }
        for (std::size_t f = 0; f < channel.frames(); ++f)
            if (channel[f] == x) // IEEE equality: NaN matches nothing, -0.0 matches 0.0
            {
                found = static_cast<std::int32_t>(f);
                break;
            }
        out[c] = found;
    }
}

// Shared body of the three reductions. Source and index are read before the frame count is looked
// at, so a missing input is reported even when the frame is empty and the fallback would be used.
RunResult run_reduction(Pick pick, const program::StageOperand& source_operand,
                        const program::StageOperand* index_operand, const program::StageOperand& fallback,
                        std::size_t dest, std::size_t stage, Frame& frame, RunContext& context,
                        const program::Pipeline& pipeline) noexcept
{
    auto source = read_operand(source_operand, frame, context, pipeline);
    if (!source)
        return base::fail(std::move(source).error());
    std::optional<io::DataRef> index;
    if (index_operand != nullptr)
    {
        auto read = read_operand(*index_operand, frame, context, pipeline);
        if (!read)
            return base::fail(std::move(read).error());
        index = *read;
    }
    // The fallback is read only here. Its view goes to the register as it is, without being
    // matched to the source's channels or element type.
    if (frame.frame_count == 0)
    {
        auto empty = read_operand(fallback, frame, context, pipeline);
        if (!empty)
            return base::fail(std::move(empty).error());
        write_register(frame, dest, *empty, stage);
        return {};
    }
    std::size_t channels = channels_of(*source);
    PrimitiveType type = source->element_type().element();
    // The result is a uniform in the arena with the source's channel count and element type, so a
    // 2-channel stream reduces to two values.
    io::DataMut result =
        alloc_atom_events(context.arena, io::DataShape::uniform(static_cast<std::uint16_t>(channels)), type);
    // The typed loop is picked at run time. The index pointer is null for ReduceFirst and
    // ReduceLast, which do not use it.
    data_type::dispatch_element_type(type,
                                     [&](auto tag)
                                     {
                                         using T = typename decltype(tag)::type;
                                         if constexpr (io::detail::is_dense_element_v<T>)
                                             reduce_channels<T>(pick, *source, index ? &*index : nullptr,
                                                                frame.frame_count,
                                                                result.uniform_values()->typed<T>());
                                         else
                                             stop_unsupported(pick_name(pick), type);
                                     });
    write_register(frame, dest, result.into_ref(), stage);
    return {};
}

} // namespace

// The three entry points differ in their Pick and in that ReduceAt alone passes an index operand.
// `index` is the stage's own number, recorded with the register write.
RunResult run_reduce_first_stage(const Stage::ReduceFirst& stage, std::size_t index, Frame& frame,
                                 RunContext& context, const program::Pipeline& pipeline) noexcept
{
    return run_reduction(Pick::first, stage.source, nullptr, stage.fallback, stage.dest.index(), index, frame,
                         context, pipeline);
}

RunResult run_reduce_last_stage(const Stage::ReduceLast& stage, std::size_t index, Frame& frame,
                                RunContext& context, const program::Pipeline& pipeline) noexcept
{
    return run_reduction(Pick::last, stage.source, nullptr, stage.fallback, stage.dest.index(), index, frame,
                         context, pipeline);
}

RunResult run_reduce_at_stage(const Stage::ReduceAt& stage, std::size_t index, Frame& frame,
                              RunContext& context, const program::Pipeline& pipeline) noexcept
{
    return run_reduction(Pick::at, stage.source, &stage.index, stage.fallback, stage.dest.index(), index,
                         frame, context, pipeline);
}

// There is no fallback operand: in an empty frame find_channels gives 0 for every channel. Errors
// from reading either operand are returned before the destination register is written.
RunResult run_find_first_stage(const Stage::FindFirst& stage, std::size_t index, Frame& frame,
                               RunContext& context, const program::Pipeline& pipeline) noexcept
{
    auto source = read_operand(stage.source, frame, context, pipeline);
    if (!source)
        return base::fail(std::move(source).error());
    auto comparand = read_operand(stage.comparand, frame, context, pipeline);
    if (!comparand)
        return base::fail(std::move(comparand).error());
    std::size_t channels = channels_of(*source);
    PrimitiveType type = source->element_type().element();
    // Positions are i32 whatever the type of the source, so only the channel count is taken from
    // it.
    io::DataMut result = alloc_atom_events(
        context.arena, io::DataShape::uniform(static_cast<std::uint16_t>(channels)), PrimitiveType::i32);
    std::span<std::int32_t> out = result.uniform_values()->typed<std::int32_t>();
    // The comparand is read with the source's element type. An unsupported type stops the run only
    // when there is a channel to search; with no channels the empty result is written as it is.
    data_type::dispatch_element_type(type,
                                     [&](auto tag)
                                     {
                                         using T = typename decltype(tag)::type;
                                         if constexpr (io::detail::is_dense_element_v<T>)
                                             find_channels<T>(*source, *comparand, frame.frame_count, out);
                                         else if (channels != 0)
                                             stop_unsupported("FindFirst", type);
                                     });
    write_register(frame, stage.dest.index(), result.into_ref(), index);
    return {};
}

} // namespace tarnel::run
