#pragma once
// The one operator enumeration of the language and the engine: an operator of one of 62 kinds with the
// payload that fixes its port types. Built once where the instruction is emitted and never changed; read by
// the front end, the optimiser and the code generator on the compiling thread.

#include "base/src/stop.h"
#include "tarnel/src/data_type/element_vec.h"
#include "tarnel/src/ops/engine.h"
#include "tarnel/src/ops/messages.h"
#include "tarnel/src/ops/operator_kind.h"
#include "tarnel/src/ops/port_type.h"
#include "tarnel/src/ops/standard.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tarnel::run
{
// The run-time form of an operator and what converting one needs, defined with the run machine.
class Processor;
struct BuildContext;
} // namespace tarnel::run

namespace tarnel::ops
{

// Alternative i is the payload of kind i.
using OperatorPayload =
    std::variant<Constant, Merge, Split, Channel, SpliceAt, EventMerge, All, None, Any, Not, Abs, Add, Atan2,
                 Ceil, Clamp, Cos, Div, Exp, Floor, Fract, Log, Modulo, Mul, Negate, Pow, Remainder, Round,
                 Sqrt, Sub, Tan, Trunc, Equal, NotEqual, LessThan, LessOrEqual, GreaterThan, GreaterOrEqual,
                 Min, Max, RandomBool, HashFloatUniform, Latch, Sin, Rms, Peak, Filter, Compressor, Chorus,
                 Flanger, Delay, DbToAmp, Position, Pan, ActivityDetector, NoteActivityMeter, Tremolo,
                 Distortion, Bitcrusher, NotesOperator, TimelineClock, SubtractiveOperator, AudioOperator>;

namespace detail
{
template <std::size_t... I> constexpr bool payloads_in_kind_order(std::index_sequence<I...>)
{
    return ((std::variant_alternative_t<I, OperatorPayload>::kind == static_cast<OperatorKind>(I)) && ...);
}

template <class P, class Variant> inline constexpr bool is_alternative_v = false;
template <class P, class... Ps>
inline constexpr bool is_alternative_v<P, std::variant<Ps...>> = (std::is_same_v<P, Ps> || ...);
} // namespace detail

static_assert(std::variant_size_v<OperatorPayload> == operator_kind_count);
static_assert(detail::payloads_in_kind_order(std::make_index_sequence<operator_kind_count>()),
              "the payload alternatives follow the kind numbers");

template <class P>
concept OperatorPayloadType = detail::is_alternative_v<P, OperatorPayload>;

class Operator
{
public:
    // Stops when the payload breaks a rule of its kind: a Latch's value input is uniform- or stream-timed.
    // Instantiated once per payload in operator_members.cpp, as are the copies and the comparison: spelled
    // inline, every file that copies an operator compiles the 62-way variant's machinery again.
    template <OperatorPayloadType P> explicit Operator(P payload);

    Operator(const Operator&);
    Operator(Operator&&) noexcept;
    Operator& operator=(const Operator&);
    Operator& operator=(Operator&&) noexcept;
    ~Operator();

    OperatorKind kind() const noexcept { return static_cast<OperatorKind>(payload_.index()); }
    std::string_view name() const noexcept { return ops::name(kind()); }
    const OperatorPayload& payload() const noexcept { return payload_; }

    // The payload as P, or null for another kind.
    template <OperatorPayloadType P> const P* get_if() const noexcept { return std::get_if<P>(&payload_); }
    // The payload as P; another kind stops the program.
    template <OperatorPayloadType P> const P& get() const noexcept
    {
        const P* payload = get_if<P>();
        base::check(payload != nullptr, messages::payload_of_another_kind);
        return *payload;
    }

    // Port counts from the kind and payload alone. Every index below them is a valid port index.
    std::uint64_t input_count() const noexcept;
    std::uint64_t output_count() const noexcept;

    // The type of input `index` with its identity and absorbing constants; an index the kind does not have
    // stops with the kind's message.
    InputPortType input_port(std::uint64_t index) const;
    // The type of output `index`; an index the kind does not have stops with the kind's message.
    PortType output_port(std::uint64_t index) const;

    // The run-time form, with the engine's rate and block length applied. Compiling thread.
    run::Processor processor(const run::BuildContext& context) const;

    // The constant of each output when the operands (one constant per input, taken over) fix it, as the
    // run time would compute it; none declines. Never fails. Compiling thread.
    std::optional<std::vector<data_type::ElementVec>>
    try_fold(std::vector<data_type::ElementVec> operands) const;

    // Equal in every payload field: lists are copied into storage of their own, the note list and the
    // timeline data are shared by one more reference.
    Operator clone() const { return *this; }

    friend bool operator==(const Operator&, const Operator&);

private:
    template <OperatorPayloadType P> static P checked(P payload) noexcept
    {
        if constexpr (std::is_same_v<P, Latch>)
            base::check(payload.timing != data_type::Timing::event, messages::latch_value_timing);
        return payload;
    }

    OperatorPayload payload_;
};

} // namespace tarnel::ops
