// Port functions of the engine's device and clip operator kinds. Compile side only. No engine input offers
// an identity or absorbing constant.

#include "tarnel/src/ops/engine.h"

#include "base/src/stop.h"
#include "tarnel/src/ops/messages.h"

#include <array>
#include <optional>
#include <utility>

namespace tarnel::ops
{

namespace
{

using data_type::PrimitiveType;
using data_type::Timing;

AtomType f32_stream()
{
    return AtomType{PrimitiveType::f32, std::nullopt, Timing::stream};
}

// Mono is expressed as no width at all rather than a width of 1, so audio(false) is the same type
// as f32_stream().
AtomType audio(bool stereo)
{
    return AtomType{PrimitiveType::f32, stereo ? Width(2) : std::nullopt, Timing::stream};
}

// The clip cores' active flag.
AtomType bool_uniform()
{
    return AtomType{PrimitiveType::bool_, std::nullopt, Timing::uniform};
}

// The clip cores' playhead: a position and its rate.
AtomType playhead()
{
    return AtomType{PrimitiveType::f32, Width(2), Timing::uniform};
}

// Input 0 is audio, the others F32 streams but for the one F64 position input of the LFO-driven kinds.
struct DeviceShape
{
    OperatorKind kind;
    // A count that includes the audio input, so valid indices run from 0 to inputs - 1.
    std::uint64_t inputs;
    // An input index, not a count; empty for kinds whose inputs are all F32.
    std::optional<std::uint64_t> f64_input;
    std::uint64_t outputs;
};

// The array size is spelled out and must move with the rows: one row too many fails to compile,
// but one too few leaves a value-initialised entry at the end without an error. In the three rows
// that name an F64 input it is the last one, e.g. index 5 of the Chorus's 6.
constexpr std::array<DeviceShape, 9> device_shapes = {{
    {OperatorKind::filter, 4, std::nullopt, 1},
    {OperatorKind::compressor, 7, std::nullopt, 2},
    {OperatorKind::chorus, 6, 5, 1},
    {OperatorKind::flanger, 7, 6, 1},
    {OperatorKind::delay, 4, std::nullopt, 1},
    {OperatorKind::pan, 2, std::nullopt, 1},
    {OperatorKind::tremolo, 4, 3, 1},
    {OperatorKind::distortion, 6, std::nullopt, 1},
    {OperatorKind::bitcrusher, 4, std::nullopt, 1},
}};

// Linear search that the four device functions share, so port types and counts come from the same
// rows. The reference points into the constant table and stays valid for the whole run. A kind
// without a row ends in a fatal stop rather than a default shape.
const DeviceShape& device_shape(OperatorKind kind) noexcept
{
    for (const DeviceShape& shape : device_shapes)
        if (shape.kind == kind)
            return shape;
    base::fatal_stop(messages::not_a_device_kind);
}

} // namespace

// For the Chorus (6 inputs, F64 at 5), index 0 gives audio, 1 to 4 give F32 streams, 5 gives the
// F64 stream and 6 stops.
InputPortType device_input_port(OperatorKind kind, bool stereo, std::uint64_t index)
{
    const DeviceShape& shape = device_shape(kind);
    if (index >= shape.inputs)
        messages::stop_no_input(name(kind), index);
    if (index == 0)
        return bare(audio(stereo));
    // An empty optional never equals a plain index, so kinds without an F64 input fall through to
    // F32.
    if (shape.f64_input == index)
        return bare(AtomType{PrimitiveType::f64, std::nullopt, Timing::stream});
    return bare(f32_stream());
}

PortType device_output_port(OperatorKind kind, bool stereo, std::uint64_t index)
{
    const DeviceShape& shape = device_shape(kind);
    if (index >= shape.outputs)
        messages::stop_no_output(name(kind), index);
    // No kind check is needed: the bound above lets index 1 through only for a row with two
    // outputs, which the Compressor alone has. The result has no width even when the audio is
    // stereo.
    if (index == 1) // the Compressor's gain reduction in dB
        return f32_stream();
    if (kind == OperatorKind::pan) // always stereo out, whatever comes in
        return audio(true);
    return audio(stereo);
}

std::uint64_t device_input_count(OperatorKind kind) noexcept
{
    return device_shape(kind).inputs;
}

std::uint64_t device_output_count(OperatorKind kind) noexcept
{
    return device_shape(kind).outputs;
}

InputPortType DbToAmp::input_port(std::uint64_t index) const
{
    if (index != 0)
        messages::stop_no_input(name(kind), index);
    return bare(f32_stream());
}

PortType DbToAmp::output_port(std::uint64_t index) const
{
    if (index != 0)
        messages::stop_no_output(name(kind), index);
    return f32_stream();
}

InputPortType Position::input_port(std::uint64_t index) const
{
    if (index > 1)
        messages::stop_no_input(name(kind), index);
    return bare(f32_stream());
}

// The same F64 stream type that the LFO-driven devices take at their F64 input.
PortType Position::output_port(std::uint64_t index) const
{
    if (index != 0)
        messages::stop_no_output(name(kind), index);
    return AtomType{PrimitiveType::f64, std::nullopt, Timing::stream};
}

InputPortType ActivityDetector::input_port(std::uint64_t index) const
{
    if (index != 0)
        messages::stop_no_input(name(kind), index);
    // One channel maps to no width, matching audio(false); two channels give the same type as
    // audio(true).
    return bare(AtomType{PrimitiveType::f32, channels == 1 ? std::nullopt : Width(channels), Timing::stream});
}

PortType ActivityDetector::output_port(std::uint64_t index) const
{
    if (index != 0)
        messages::stop_no_output(name(kind), index);
    return bool_uniform();
}

InputPortType NoteActivityMeter::input_port(std::uint64_t index) const
{
    if (index != 0)
        messages::stop_no_input(name(kind), index);
    return bare(note_event_port());
}

// An atom has a single element type, so levels (0 to 129) and onset flags (130 to 259) are both
// carried as I32.
PortType NoteActivityMeter::output_port(std::uint64_t index) const
{
    if (index != 0)
        messages::stop_no_output(name(kind), index);
    // 130 levels then 130 onset flags.
    return AtomType{PrimitiveType::i32, Width(260), Timing::uniform};
}

// Nothing follows the switch, so the default case relies on the stop call not returning.
InputPortType NotesOperator::input_port(std::uint64_t index) const
{
    switch (index)
    {
    case 0: // body distance
    case 1: // tempo, beats per minute
        return bare(f32_stream());
    case 2: // instance key
        return bare(AtomType{PrimitiveType::i64, std::nullopt, Timing::stream});
    default:
        messages::stop_no_input(name(kind), index);
    }
}

// Shares its layout with AudioOperator::output_port: tail distance at 0, active flag at 1 and
// playhead at 3. Only output 2 differs, note events here and audio there.
PortType NotesOperator::output_port(std::uint64_t index) const
{
    switch (index)
    {
    case 0: // tail distance
        return f32_stream();
    case 1:
        return bool_uniform();
    case 2:
        return note_event_port();
    case 3:
        return playhead();
    default:
        messages::stop_no_output(name(kind), index);
    }
}

InputPortType TimelineClock::input_port(std::uint64_t index) const
{
    // Body distance, head length in frames, tempo.
    if (index > 2)
        messages::stop_no_input(name(kind), index);
    return bare(f32_stream());
}

// Three fixed outputs, then extra_outputs more. With extra_outputs = 2, index 4 passes (4 - 3 = 1,
// below 2) and index 5 stops. The index >= 3 test must come first, because the unsigned
// subtraction would wrap for 0 to 2 and reject the fixed outputs.
PortType TimelineClock::output_port(std::uint64_t index) const
{
    // Written as a subtraction so that a huge extra_outputs cannot wrap the bound.
    if (index >= 3 && index - 3 >= extra_outputs)
        messages::stop_no_output(name(kind), index);
    if (index == 1)
        return bool_uniform();
    // The playhead is output 2 here, but output 3 on the Notes and Audio operators.
    if (index == 2)
        return playhead();
    return f32_stream(); // 0: end distance; 3 and up: item body distances
}

// Sixteen inputs: note events at 0, then F32 streams at 1 to 15.
InputPortType SubtractiveOperator::input_port(std::uint64_t index) const
{
    if (index == 0)
        return bare(note_event_port());
    if (index > 15)
        messages::stop_no_input(name(kind), index);
    return bare(f32_stream());
}

PortType SubtractiveOperator::output_port(std::uint64_t index) const
{
    if (index != 0)
        messages::stop_no_output(name(kind), index);
    return f32_stream();
}

InputPortType AudioOperator::input_port(std::uint64_t index) const
{
    if (index != 0)
        base::fatal_stop(messages::audio_operator_has_no_inputs);
    return bare(f32_stream()); // body distance
}

PortType AudioOperator::output_port(std::uint64_t index) const
{
    switch (index)
    {
    case 0: // tail distance
        return f32_stream();
    case 1:
        return bool_uniform();
    case 2:
        return audio(stereo);
    case 3:
        return playhead();
    default:
        messages::stop_with_index(messages::invalid_output_index, index);
    }
}

// Orders by asset, then in-memory before streamed, then start frame, body frame and prefetch. For
// one asset, a stream with start 0, body 480, prefetch 100 sorts before one with start 0, body
// 960, prefetch 50, because the body frame decides before prefetch is looked at.
std::strong_ordering operator<=>(const AssetUse& a, const AssetUse& b)
{
    if (auto by_asset = a.asset <=> b.asset; by_asset != 0)
        return by_asset;
    const StreamLoad* left = std::get_if<StreamLoad>(&a.load_mode);
    const StreamLoad* right = std::get_if<StreamLoad>(&b.load_mode);
    // Handles every pair with at least one in-memory side; two in-memory uses of one asset compare
    // equal. Past this point both pointers are non-null, which the dereferences below depend on.
    if (left == nullptr || right == nullptr)
        return (left != nullptr) <=> (right != nullptr); // in-memory first
    if (auto order = left->start_frame <=> right->start_frame; order != 0)
        return order;
    if (auto order = left->body_frame <=> right->body_frame; order != 0)
        return order;
    return left->prefetch_ms <=> right->prefetch_ms;
}

// The initialiser is positional, so it must follow the member order of AssetUse, load mode first.
// The operator's stereo flag is not carried over: a mono and a stereo operator with the same asset
// and load mode give equal uses.
AssetUse asset_use(const AudioOperator& op)
{
    return {op.load_mode, op.asset};
}

// A streamed use reads like "AssetUse { load_mode: Stream { prefetch_ms: 100, start_frame: 0,
// body_frame: 480 }, asset: AssetId(...) }". Prefetch is printed first although the ordering
// compares it last.
std::string debug_text(const AssetUse& use)
{
    std::string out = "AssetUse { load_mode: ";
    if (const StreamLoad* stream = std::get_if<StreamLoad>(&use.load_mode))
        out.append("Stream { prefetch_ms: ")
            .append(std::to_string(stream->prefetch_ms))
            .append(", start_frame: ")
            .append(std::to_string(stream->start_frame))
            .append(", body_frame: ")
            .append(std::to_string(stream->body_frame))
            .append(" }");
    else
        out.append("InMemory");
    return out.append(", asset: AssetId(").append(use.asset.to_string()).append(") }");
}

} // namespace tarnel::ops
