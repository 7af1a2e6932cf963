// Processor names, state signatures and state construction (compiling thread and run-state builders); the
// dispatch of Processor::process sits with the standard kernels it calls. The engine kinds run through the
// installed engine-kind table.

#include "tarnel/src/run/processor.h"

#include "base/src/rebuild_assign.h"
#include "base/src/stop.h"
#include "tarnel/src/run/engine_kinds.h"
#include "tarnel/src/run/siphash.h"

#include <bit>
#include <cmath>
#include <limits>

namespace tarnel::run
{
namespace
{

namespace p = processors;

// ceil, then to u64 with saturation: negative or NaN gives 0, beyond the range its maximum.
std::uint64_t saturating_ceil(float value) noexcept
{
    float up = std::ceil(value);
    // Written as a negated test so that NaN, which fails every ordered comparison, also gives 0.
    // An input of -0.3 rounds up to -0 and leaves here too.
    if (!(up > 0.0f))
        return 0;
    // The bound is 2^64, which f32 holds exactly, while the largest u64 has no f32 of its own.
    // Casting a float at or above 2^64 is undefined behaviour, so this test has to come before the
    // cast.
    if (up >= 18446744073709551616.0f)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(up);
}

StateSignature signature(StateTypeId type_id, const ShapeHasher& hasher) noexcept
{
    return {type_id, hasher.finish()};
}

StateSignature rate_signature(StateTypeId type_id, float sample_rate) noexcept
{
    ShapeHasher hasher;
    // The hash takes the bits of the rate, not its value, so any change in the f32 gives different
    // input to the hash and no rounding is involved.
    hasher.write_u32(std::bit_cast<std::uint32_t>(sample_rate));
    return signature(type_id, hasher);
}

[[noreturn]] void stop_not_built(const char* what, std::string_view kind) noexcept
{
    // A string_view need not end in a null character, so the length is passed as the precision of
    // %.*s.
    base::fatal_stopf("%s of %.*s is not built yet", what, static_cast<int>(kind.size()), kind.data());
}

} // namespace

std::uint64_t delay_line_frames(float sample_rate) noexcept
{
    // Two seconds of frames as the engine converts milliseconds: product first, then divided by 1000 in f32,
    // so whole products stay whole (0.001 as an f32 lies above 0.001 and would make 48000 Hz give 96001).
    float frames = sample_rate * 2000.0f / 1000.0f;
    // At 44100 Hz the product is 88200000, which f32 holds exactly, and the division gives 88200
    // frames. A rate that is zero, negative or NaN gives 0.
    return saturating_ceil(frames);
}

std::uint64_t hold_frames(float sample_rate, float hold_seconds) noexcept
{
    // A fractional product rounds up: 44100 Hz for 0.0001 s is about 4.41 and gives 5 frames. A
    // zero, negative or NaN product comes back as 0 and is raised to 1 below, so callers always
    // get at least one frame.
    std::uint64_t frames = saturating_ceil(sample_rate * hold_seconds);
    return frames == 0 ? 1 : frames;
}

std::string_view Processor::name() const noexcept
{
    switch (kind())
    {
    case audio_kind:
        return "Audio";
    case notes_kind:
        return "Notes";
    case timeline_clock_kind:
        return "TimelineClock";
    case subtractive_kind:
        return "Subtractive";
    default:
        // The four kinds from 58 up have been handled above, so what remains is 0 to 57, where the
        // variant index equals the operator kind's number and the cast is valid.
        return ops::name(static_cast<ops::OperatorKind>(kind()));
    }
}

// Each case number is an index into Payload. A std::get whose type does not match its case would
// throw inside a noexcept function and end the program, so reordering the variant means changing
// these numbers too.
std::optional<StateSignature> Processor::state_signature() const noexcept
{
    namespace ids = state_type_ids;
    ShapeHasher none;
    switch (kind())
    {
    case 41:
    {
        const auto& latch = std::get<p::Latch>(payload_);
        ShapeHasher hasher;
        // The element type and channel count are what LatchState is built from. The timing is left
        // out, so two latches that differ only in timing have equal signatures.
        hasher.write_u64(data_type::code(latch.element));
        hasher.write_u16(latch.channels);
        return signature(ids::latch, hasher);
    }
    case 45:
        // Nothing is written to the hasher, so the shape hash is that of an empty message and the
        // type id alone tells this signature from the others built the same way.
        return signature(ids::filter, none);
    case 46:
        return rate_signature(ids::compressor, std::get<p::AtRate<46>>(payload_).sample_rate);
    case 47:
        return rate_signature(ids::chorus, std::get<p::AtRate<47>>(payload_).sample_rate);
    case 48:
        return rate_signature(ids::flanger, std::get<p::AtRate<48>>(payload_).sample_rate);
    case 49:
    {
        ShapeHasher hasher;
        // The line length is hashed in place of the rate, so two rates that round up to the same
        // number of frames share a signature. 48000 Hz hashes 96000.
        hasher.write_u64(delay_line_frames(std::get<p::AtRate<49>>(payload_).sample_rate));
        return signature(ids::delay, hasher);
    }
    case 51:
        return signature(ids::position, none);
    case 53:
    {
        const auto& detector = std::get<p::ActivityDetector>(payload_);
        ShapeHasher hasher;
        // Values are packed without separators, so the order and width of these writes are part of
        // the signature; changing either changes the hash for the same detector.
        hasher.write_u32(std::bit_cast<std::uint32_t>(detector.threshold_db));
        hasher.write_u64(detector.hold_frames);
        hasher.write_u64(detector.max_block_len);
        hasher.write_u16(detector.channels);
        return signature(ids::activity_detector, hasher);
    }
    case 54:
        return signature(ids::note_activity_meter, none);
    case 55:
        // The payload carries a sample rate, but it takes no part in the signature: tremolos at
        // different rates have equal ones.
        return signature(ids::tremolo, none);
    case 56:
        return signature(ids::distortion, none);
    case 57:
        return signature(ids::bitcrusher, none);
    case audio_kind:
    {
        // Computed by the engine at conversion, from parameters only it reads.
        const auto& audio = std::get<p::Audio>(payload_);
        if (audio.params == nullptr)
            stop_not_built("the state signature", name());
        return audio.signature;
    }
    case notes_kind:
        return signature(ids::notes, none);
    case timeline_clock_kind:
        return signature(ids::timeline_clock, none);
    case subtractive_kind:
    {
        const auto& synth = std::get<p::Subtractive>(payload_);
        ShapeHasher hasher;
        hasher.write_u32(std::bit_cast<std::uint32_t>(synth.sample_rate));
        hasher.write_u64(synth.max_block_len);
        hasher.write_u64(synth.voices);
        return signature(ids::subtractive, hasher);
    }
    default:
        // No signature means the kind is stateless; ProcessorState::new_state relies on this to
        // choose its stop message.
        return std::nullopt;
    }
}

std::unique_ptr<ProcessorState> ProcessorState::new_state(const Processor& processor)
{
    if (const auto* latch = processor.get_if<p::Latch>())
    {
        // Checked before construction, because LatchState allocates its held value from this
        // element type straight away.
        if (latch->element == data_type::PrimitiveType::unit)
            base::fatal_stop("Latch cannot have a Unit element type");
        return std::make_unique<LatchState>(latch->element, latch->channels);
    }
    if (processor.kind() >= EngineKinds::first_kind)
    {
        // The table may yield no constructor for the kind; control then falls through to the stops
        // below.
        if (EngineKinds::NewState new_engine_state = engine_new_state(processor.kind()))
            return new_engine_state(processor);
    }
    // Reaching this point means nothing could build the state. A kind with a signature does own
    // state, so the message names it; a kind without one should not have been given a slot, and
    // gets the message below.
    if (processor.state_signature().has_value())
        stop_not_built("the state", processor.name());
    base::fatal_stop(
        "ProcessorState::new_state called without an override on a stage that owns a state slot; "
        "override new_state on this processor");
}

Processor::Processor(Payload payload) : payload_(std::move(payload)) {}
Processor::Processor(const Processor&) = default;
Processor::Processor(Processor&&) noexcept = default;
Processor& Processor::operator=(const Processor& other)
{
    return base::rebuild_assign(*this, other);
}
Processor& Processor::operator=(Processor&& other) noexcept
{
    return base::rebuild_assign(*this, std::move(other));
}
Processor::~Processor() = default;
// Compares the variant index first, then the payload's fields. Shared pointers compare by address,
// so two Audio payloads with equal parameters in separate allocations are unequal, and a NaN field
// makes a processor unequal to itself.
bool operator==(const Processor&, const Processor&) = default;

} // namespace tarnel::run
