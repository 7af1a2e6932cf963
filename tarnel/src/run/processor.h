#pragma once
// The run-time form of an operator (Processor), the signature of the state a stateful stage owns, and the
// state constructors. Built where a program is compiled and immutable afterwards; `process` runs on the audio
// thread, once per stage per block.

#include "base/src/result.h"
#include "tarnel/src/data_type/primitive_type.h"
#include "tarnel/src/data_type/scalar.h"
#include "tarnel/src/data_type/timing.h"
#include "tarnel/src/ops/engine.h"
#include "tarnel/src/ops/operator_kind.h"
#include "tarnel/src/ops/port_type.h"
#include "tarnel/src/run/context.h"
#include "tarnel/src/run/error.h"
#include "tarnel/src/run/state.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>

namespace tarnel::run
{

// What converting an operator needs of the engine.
struct EngineContext
{
    std::uint64_t max_block_len = 0; // the largest block a run asks a processor to handle
    float sample_rate = 0;           // Hz
};

// The build context handed to Operator::processor; the compiler's own members come after the engine.
struct BuildContext
{
    const EngineContext& engine;
    // The resource the module compiler bound to this stage (the audio clip's contents entry, null when its
    // load failed); absent for every other stage.
    const std::shared_ptr<const void>* resource = nullptr;
};

struct StateSignature
{
    StateTypeId type_id;
    std::uint64_t shape_hash = 0; // SipHash-1-3, zero keys, over the kind's shape parameters

    friend bool operator==(const StateSignature&, const StateSignature&) = default;
};

// The type ids of the states of the stateful kinds: distinct per state type, the same for every state of
// one type. The engine states answer theirs from type_id().
namespace state_type_ids
{
inline constexpr StateTypeId latch{0x7461726e656c0001ull, 0x4c61746368537461ull};
inline constexpr StateTypeId filter{0x7461726e656c0002ull, 0x46696c7465725374ull};
inline constexpr StateTypeId compressor{0x7461726e656c0003ull, 0x436f6d7072657373ull};
inline constexpr StateTypeId chorus{0x7461726e656c0004ull, 0x43686f7275735374ull};
inline constexpr StateTypeId flanger{0x7461726e656c0005ull, 0x466c616e67657253ull};
inline constexpr StateTypeId delay{0x7461726e656c0006ull, 0x44656c6179537461ull};
inline constexpr StateTypeId position{0x7461726e656c0007ull, 0x506f736974696f6eull};
inline constexpr StateTypeId activity_detector{0x7461726e656c0008ull, 0x4163746976697479ull};
inline constexpr StateTypeId note_activity_meter{0x7461726e656c0009ull, 0x4e6f74654d657465ull};
inline constexpr StateTypeId tremolo{0x7461726e656c000aull, 0x5472656d6f6c6f53ull};
inline constexpr StateTypeId distortion{0x7461726e656c000bull, 0x446973746f727469ull};
inline constexpr StateTypeId bitcrusher{0x7461726e656c000cull, 0x4269746372757368ull};
inline constexpr StateTypeId audio{0x7461726e656c000dull, 0x417564696f537461ull};
inline constexpr StateTypeId notes{0x7461726e656c000eull, 0x4e6f746573537461ull};
inline constexpr StateTypeId timeline_clock{0x7461726e656c000full, 0x54696d656c696e65ull};
inline constexpr StateTypeId subtractive{0x7461726e656c0010ull, 0x5375627472616374ull};
} // namespace state_type_ids

// The payload of each processor kind; alternative i of Processor::Payload is kind i.
namespace processors
{
// A kind that needs nothing but its port views.
template <std::size_t K> struct Plain
{
    friend bool operator==(const Plain&, const Plain&) = default;
};

struct Constant
{
    data_type::Scalar value;
    friend bool operator==(const Constant&, const Constant&) = default;
};
struct Channel
{
    std::uint64_t index = 0;
    std::uint16_t channels = 1;
    friend bool operator==(const Channel&, const Channel&) = default;
};
struct SpliceAt
{
    data_type::PrimitiveType element;
    friend bool operator==(const SpliceAt&, const SpliceAt&) = default;
};
struct EventMerge
{
    ops::PortType port;
    std::uint64_t inputs = 0;
    friend bool operator==(const EventMerge&, const EventMerge&) = default;
};
struct HashFloatUniform
{
    std::uint64_t seed = 0;
    float low = 0;
    float high = 0;
    std::uint64_t inputs = 0;
    friend bool operator==(const HashFloatUniform&, const HashFloatUniform&) = default;
};
struct Latch
{
    std::uint16_t channels = 1;
    data_type::PrimitiveType element;
    data_type::Timing timing;
    friend bool operator==(const Latch&, const Latch&) = default;
};
template <std::size_t K> struct BlockStatistic
{
    ops::Width width;
    data_type::PrimitiveType element;
    friend bool operator==(const BlockStatistic&, const BlockStatistic&) = default;
};
// The device effects that carry the engine rate.
template <std::size_t K> struct AtRate
{
    float sample_rate = 0;
    friend bool operator==(const AtRate&, const AtRate&) = default;
};
struct ActivityDetector
{
    std::uint64_t hold_frames = 1;
    std::uint64_t max_block_len = 0;
    float threshold_db = 0;
    std::uint16_t channels = 1;
    friend bool operator==(const ActivityDetector&, const ActivityDetector&) = default;
};
struct Distortion
{
    double rate_factor = 0; // 10 / sample rate
    friend bool operator==(const Distortion&, const Distortion&) = default;
};
struct Bitcrusher
{
    double sample_rate = 0;
    friend bool operator==(const Bitcrusher&, const Bitcrusher&) = default;
};
// The audio clip processor of the DSP operators: its parameters are theirs and opaque here; the signature
// they computed at conversion lets the compiler ask for it without them.
struct Audio
{
    std::shared_ptr<const void> params;
    StateSignature signature;
    friend bool operator==(const Audio&, const Audio&) = default;
};
struct Notes
{
    ops::NotesOperator payload;
    std::uint64_t notes_hash = 0;
    float sample_rate = 0;
    friend bool operator==(const Notes&, const Notes&) = default;
};
struct TimelineClock
{
    std::shared_ptr<const ops::TimelineData> timeline;
    std::uint64_t extra_outputs = 0;
    double end_beat = 0;
    double sample_rate = 0;
    friend bool operator==(const TimelineClock&, const TimelineClock&) = default;
};
struct Subtractive
{
    std::uint64_t max_block_len = 0;
    std::uint64_t voices = 0;
    float sample_rate = 0;
    friend bool operator==(const Subtractive&, const Subtractive&) = default;
};
} // namespace processors

class Processor
{
public:
    // clang-format off
    using Payload = std::variant<
        processors::Constant, processors::Plain<1>, processors::Plain<2>, processors::Channel,
        processors::SpliceAt, processors::EventMerge, processors::Plain<6>, processors::Plain<7>,
        processors::Plain<8>, processors::Plain<9>, processors::Plain<10>, processors::Plain<11>,
        processors::Plain<12>, processors::Plain<13>, processors::Plain<14>, processors::Plain<15>,
        processors::Plain<16>, processors::Plain<17>, processors::Plain<18>, processors::Plain<19>,
        processors::Plain<20>, processors::Plain<21>, processors::Plain<22>, processors::Plain<23>,
        processors::Plain<24>, processors::Plain<25>, processors::Plain<26>, processors::Plain<27>,
        processors::Plain<28>, processors::Plain<29>, processors::Plain<30>, processors::Plain<31>,
        processors::Plain<32>, processors::Plain<33>, processors::Plain<34>, processors::Plain<35>,
        processors::Plain<36>, processors::Plain<37>, processors::Plain<38>, processors::Plain<39>,
        processors::HashFloatUniform, processors::Latch, processors::Plain<42>, processors::BlockStatistic<43>,
        processors::BlockStatistic<44>, processors::Plain<45>, processors::AtRate<46>, processors::AtRate<47>,
        processors::AtRate<48>, processors::AtRate<49>, processors::Plain<50>, processors::Plain<51>,
        processors::Plain<52>, processors::ActivityDetector, processors::Plain<54>, processors::AtRate<55>,
        processors::Distortion, processors::Bitcrusher, processors::Audio, processors::Notes,
        processors::TimelineClock, processors::Subtractive>;
    // clang-format on

    static constexpr std::size_t kind_count = 62;
    static constexpr std::size_t audio_kind = 58;
    static constexpr std::size_t notes_kind = 59;
    static constexpr std::size_t timeline_clock_kind = 60;
    static constexpr std::size_t subtractive_kind = 61;

    explicit Processor(Payload payload);

    // Out of line: spelled inline, every file that copies one compiles the variant's machinery again.
    Processor(const Processor&);
    Processor(Processor&&) noexcept;
    Processor& operator=(const Processor&);
    Processor& operator=(Processor&&) noexcept;
    ~Processor();

    // Kinds 0 to 57 are the operator kinds of the same number; then Audio, Notes, TimelineClock, Subtractive.
    std::size_t kind() const noexcept { return payload_.index(); }
    std::string_view name() const noexcept;
    const Payload& payload() const noexcept { return payload_; }
    template <class P> const P* get_if() const noexcept { return std::get_if<P>(&payload_); }

    // The signature of the state slot this processor's stage owns; none for a stateless kind.
    std::optional<StateSignature> state_signature() const noexcept;

    // Audio thread. Runs the processor over the ctx's views; `state` is the stage's state, when it has one.
    RunResult process(ProcessorCtx& ctx, ProcessorState* state, RunContext& context) const noexcept;

    friend bool operator==(const Processor&, const Processor&);

private:
    Payload payload_;
};

// The state of one Latch stage: the held value and whether it holds one yet.
class LatchState final : public ProcessorState
{
public:
    LatchState(data_type::PrimitiveType element, std::uint16_t channels)
        : value(data_type::ElementVec::zeroed(element, channels))
    {
    }
    StateTypeId type_id() const noexcept override { return state_type_ids::latch; }
    // Audio thread. Forgets the latch; the value stays until the next latch overwrites it.
    void reset() noexcept override { latched = false; }

    data_type::ElementVec value;
    bool latched = false;
};

// The delay line length of a Delay at `sample_rate`: ceil(rate × 2000 / 1000) in f32, saturated to u64.
std::uint64_t delay_line_frames(float sample_rate) noexcept;
// max(1, ceil(sample_rate × hold_seconds)) in f32, saturated to u64.
std::uint64_t hold_frames(float sample_rate, float hold_seconds) noexcept;

} // namespace tarnel::run
