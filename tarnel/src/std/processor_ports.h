#pragma once
// Port access shared by the routing, source, state, event and level processors: checked port lookup,
// element-type choice with their stops, and channel counts of read views. Audio thread only; nothing here
// allocates or keeps a view past the call.

#include "tarnel/src/data_type/primitive_type.h"
#include "tarnel/src/run/context.h"
#include "tarnel/src/run/io/data.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace tarnel::standard::ports
{

using data_type::PrimitiveType;

// Audio thread. Port `index` of the stage, or the index failure.
const run::io::DataRef& input_at(const run::ProcessorCtx& ctx, std::size_t index) noexcept;
const run::io::DataMut& output_at(const run::ProcessorCtx& ctx, std::size_t index) noexcept;

// Audio thread. Input `index` over the input frame range; output `index` over the output frame range.
run::io::DataRef cut_input(const run::ProcessorCtx& ctx, std::size_t index) noexcept;
run::io::DataMut cut_output(const run::ProcessorCtx& ctx, std::size_t index) noexcept;

// Audio thread. The element type of a view; a structured event stops with its "no single element type" text.
PrimitiveType element_of(const run::io::DataRef& view) noexcept;
// Audio thread. Output 0's element type, read through its read-only view over the output frame range.
PrimitiveType output_element(const run::ProcessorCtx& ctx) noexcept;

// Audio thread. The channel count of uniform or stream data; event data stops with the channels text.
std::size_t channel_count(const run::io::DataRef& view) noexcept;

// Audio thread. The atom event buffer of a cut output whose input is event-timed: "expected an event-timed
// port" for anything else, "expected {}, got {}" for another element type.
run::io::EventDataMut event_output(const run::io::DataMut& cut, PrimitiveType element) noexcept;

// Audio thread. Stops with "... <kind> supports Bool/I32/I64/F32/F64, got Unit".
[[noreturn]] void stop_routing_unit(const char* kind, PrimitiveType got) noexcept;

// Audio thread. Calls f(std::type_identity<T>{}) once for a stored element type; Unit stops with the
// routing text of `kind`.
template <class F> void dispatch_stored(PrimitiveType type, const char* kind, F&& f) noexcept
{
    switch (type)
    {
    case PrimitiveType::bool_:
        return f(std::type_identity<bool>{});
    case PrimitiveType::i32:
        return f(std::type_identity<std::int32_t>{});
    case PrimitiveType::i64:
        return f(std::type_identity<std::int64_t>{});
    case PrimitiveType::f32:
        return f(std::type_identity<float>{});
    case PrimitiveType::f64:
        return f(std::type_identity<double>{});
    case PrimitiveType::unit:
        break;
    }
    stop_routing_unit(kind, type);
}

} // namespace tarnel::standard::ports
