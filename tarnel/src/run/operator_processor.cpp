// Converting an operator into its run-time processor: only what running needs, with the engine's rate and
// block length applied once here. The body lives with the run machine, whose processors it builds, so that
// the operator descriptions below never include the run layer. Compiling thread.

#include "tarnel/src/run/processor.h"

#include "base/src/stop.h"
#include "tarnel/src/ops/operator.h"
#include "tarnel/src/run/engine_kinds.h"
#include "tarnel/src/run/siphash.h"

#include <bit>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace tarnel::ops
{
namespace
{

namespace p = run::processors;
using run::Processor;

std::uint16_t channels_of(const Width& width) noexcept
{
    return width.value_or(1);
}

// Built by the clip constructors of the DSP operators, which take the whole build context.
[[noreturn]] void stop_clip_not_built(OperatorKind kind) noexcept
{
    std::string_view kind_name = name(kind);
    base::fatal_stopf("the %.*s processor is built by the DSP operators, not yet part of this build",
                      static_cast<int>(kind_name.size()), kind_name.data());
}

// The audio clip's constructor is the engine's, reached through its table.
Processor audio_processor(const AudioOperator& op, const run::BuildContext& context)
{
    const run::EngineKinds* kinds = run::installed_engine_kinds();
    if (kinds == nullptr || kinds->audio_operator == nullptr)
        stop_clip_not_built(AudioOperator::kind);
    return kinds->audio_operator(op, context);
}

// SipHash-1-3 under zero keys over the head start and then every note's five fields in field order, all
// little-endian: a state that last saw another list notices the edit.
std::uint64_t notes_hash(const NotesOperator& op)
{
    std::vector<std::byte> bytes;
    auto put = [&bytes](std::uint64_t value, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            bytes.push_back(static_cast<std::byte>(value >> (8 * i)));
    };
    put(std::bit_cast<std::uint64_t>(op.head_start), 8);
    if (op.notes != nullptr)
        for (const ClipNote& note : *op.notes)
        {
            put(std::bit_cast<std::uint64_t>(note.start), 8);
            put(std::bit_cast<std::uint64_t>(note.end), 8);
            put(std::bit_cast<std::uint32_t>(note.pitch), 4);
            put(std::bit_cast<std::uint32_t>(note.velocity), 4);
            put(note.id, 8);
        }
    return run::siphash<1, 3>(bytes, 0, 0);
}

template <class Payload> Processor convert(const Payload& op, const run::BuildContext& context)
{
    const run::EngineContext& engine = context.engine;
    constexpr std::size_t kind = static_cast<std::size_t>(Payload::kind);
    if constexpr (std::is_same_v<Payload, Constant>)
        return Processor(p::Constant{op.value});
    else if constexpr (std::is_same_v<Payload, Channel>)
        return Processor(p::Channel{op.index, channels_of(op.width)});
    else if constexpr (std::is_same_v<Payload, SpliceAt>)
        return Processor(p::SpliceAt{op.element});
    else if constexpr (std::is_same_v<Payload, EventMerge>)
        return Processor(p::EventMerge{op.port, op.inputs});
    else if constexpr (std::is_same_v<Payload, HashFloatUniform>)
        return Processor(p::HashFloatUniform{op.seed, op.low, op.high, op.inputs});
    else if constexpr (std::is_same_v<Payload, Latch>)
        return Processor(p::Latch{channels_of(op.width), op.element, op.timing});
    else if constexpr (std::is_same_v<Payload, Rms> || std::is_same_v<Payload, Peak>)
        return Processor(p::BlockStatistic<kind>{op.width, op.element});
    else if constexpr (std::is_same_v<Payload, Compressor> || std::is_same_v<Payload, Chorus> ||
                       std::is_same_v<Payload, Flanger> || std::is_same_v<Payload, Delay> ||
                       std::is_same_v<Payload, Tremolo>)
        return Processor(p::AtRate<kind>{engine.sample_rate});
    else if constexpr (std::is_same_v<Payload, ActivityDetector>)
        return Processor(p::ActivityDetector{run::hold_frames(engine.sample_rate, op.hold_seconds),
                                             engine.max_block_len, op.threshold_db, op.channels});
    else if constexpr (std::is_same_v<Payload, Distortion>)
        return Processor(p::Distortion{10.0 / static_cast<double>(engine.sample_rate)});
    else if constexpr (std::is_same_v<Payload, Bitcrusher>)
        return Processor(p::Bitcrusher{static_cast<double>(engine.sample_rate)});
    else if constexpr (std::is_same_v<Payload, TimelineClock>)
        return Processor(p::TimelineClock{op.timeline, op.extra_outputs, op.end_beat,
                                          static_cast<double>(engine.sample_rate)});
    else if constexpr (std::is_same_v<Payload, SubtractiveOperator>)
        return Processor(p::Subtractive{engine.max_block_len, op.voices, engine.sample_rate});
    else if constexpr (std::is_same_v<Payload, AudioOperator>)
        return audio_processor(op, context);
    else if constexpr (std::is_same_v<Payload, NotesOperator>)
        return Processor(p::Notes{op, notes_hash(op), engine.sample_rate});
    else
        return Processor(Processor::Payload(std::in_place_index<kind>));
}

} // namespace

run::Processor Operator::processor(const run::BuildContext& context) const
{
    return std::visit([&](const auto& op) { return convert(op, context); }, payload_);
}

} // namespace tarnel::ops
