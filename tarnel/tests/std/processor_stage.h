#pragma once
// Test harness for the routing, source, state, event and level processors: port buffers allocated in a run
// arena as the run machine allocates them, filled from literal values, and the ProcessorCtx of one stage run.

#include "base/testing/stop_pattern.h"
#include "tarnel/src/data_type/primitive_type.h"
#include "tarnel/src/run/allocator.h"
#include "tarnel/src/run/context.h"
#include "tarnel/src/run/io/data.h"
#include "tarnel/src/run/io/event.h"
#include "tarnel/tests/support/block_sizes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <span>
#include <utility>
#include <vector>

namespace processor_test
{

using tarnel::data_type::primitive_type_of;
using tarnel::data_type::PrimitiveType;
using tarnel::run::Arena;
using tarnel::run::ProcessorCtx;
using tarnel::run::io::DataMut;
using tarnel::run::io::DataRef;
using tarnel::run::io::DataShape;
using tarnel::run::io::EventDataMut;
using tarnel::run::io::EventShape;
using tarnel::run::io::StreamDataShape;
using vessik_testing::stop_pattern;

// Arena-backed buffers for one test; every view stays valid while the Ports lives.
class Ports
{
public:
    Arena arena{1 << 16};

    template <class T> DataMut uniform_out(std::uint16_t channels)
    {
        return tarnel::run::alloc_atom_events(arena, DataShape::uniform(channels), primitive_type_of<T>);
    }
    template <class T> DataMut stream_out(std::uint16_t channels, std::size_t frames)
    {
        return tarnel::run::alloc_atom_events(
            arena, DataShape::stream(StreamDataShape::interleaved(channels, frames)), primitive_type_of<T>);
    }
    template <class T> DataMut events_out(std::size_t capacity, std::uint16_t lanes = 1)
    {
        return tarnel::run::alloc_atom_events(arena, DataShape::event(EventShape{false, lanes, capacity}),
                                              primitive_type_of<T>);
    }

    // Read-only inputs holding `values` (interleaved frame by frame for streams).
    template <class T> DataRef uniform(std::initializer_list<T> values)
    {
        DataMut buffer = uniform_out<T>(static_cast<std::uint16_t>(values.size()));
        std::copy(values.begin(), values.end(), buffer.flat_mut<T>().begin());
        return buffer.into_ref();
    }
    template <class T> DataRef stream(std::uint16_t channels, std::span<const T> values)
    {
        DataMut buffer = stream_out<T>(channels, values.size() / channels);
        std::copy(values.begin(), values.end(), buffer.flat_mut<T>().begin());
        return buffer.into_ref();
    }
    template <class T> DataRef stream(std::uint16_t channels, std::initializer_list<T> values)
    {
        return stream<T>(channels, std::span<const T>(values.begin(), values.size()));
    }
    // Atom events given as (offset, lanes values) pairs, appended in order and sealed.
    template <class T>
    DataRef events(std::uint16_t lanes, std::initializer_list<std::pair<std::uint32_t, std::vector<T>>> list)
    {
        DataMut buffer = events_out<T>(list.size(), lanes);
        for (const auto& [offset, payload] : list)
            buffer.events()->push_lanes<T>(offset, std::span<const T>(payload));
        return buffer.into_ref();
    }
};

// One stage run over views and frame ranges.
struct Stage
{
    std::vector<DataRef> inputs;
    std::vector<DataMut> outputs;
    std::size_t input_start = 0;
    std::size_t input_end = 0;
    std::size_t output_start = 0;
    std::size_t output_end = 0;

    ProcessorCtx ctx() { return {inputs, input_start, input_end, outputs, output_start, output_end}; }
    void frames(std::size_t start, std::size_t end)
    {
        input_start = output_start = start;
        input_end = output_end = end;
    }
};

// A sealed atom event buffer's events: offset and one-lane payload per event, in sorted order.
template <class T> struct Event
{
    std::uint32_t offset;
    T value;
    friend bool operator==(const Event&, const Event&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Event& event)
    {
        return out << "(" << event.offset << ", " << event.value << ")";
    }
};

template <class T> std::vector<Event<T>> sealed_events(const DataMut& buffer)
{
    const tarnel::run::io::EventDataRef events = *buffer.into_ref().events();
    std::span<const T> values = events.values().typed<T>();
    std::vector<Event<T>> result;
    for (std::size_t i = 0; i < events.count(); ++i)
        result.push_back({events.offsets()[i], values[i]});
    return result;
}

// The block sizes the processor tests sweep, as the kernels' tests do.
inline std::vector<std::size_t> block_sizes()
{
    return tarnel_test::block_sizes(700);
}

} // namespace processor_test
