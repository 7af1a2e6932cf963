#pragma once
// Test harness for the element-wise kernels: owned port storage, views over it, a stage's ProcessorCtx, the
// block sizes the DSP tests sweep, and bitwise comparison of results.

#include "base/testing/stop_pattern.h"
#include "tarnel/src/run/context.h"
#include "tarnel/src/run/io/data.h"
#include "tarnel/src/run/io/event.h"
#include "tarnel/tests/support/block_sizes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

namespace kernel_test
{

using tarnel::data_type::primitive_type_of;
using tarnel::data_type::PrimitiveType;
using tarnel::run::ProcessorCtx;
using tarnel::run::io::DataMut;
using tarnel::run::io::DataRef;
using tarnel::run::io::ElementSlice;
using tarnel::run::io::ElementSliceMut;
using tarnel::run::io::EventCells;
using tarnel::run::io::EventDataMut;
using tarnel::run::io::EventDataRef;
using tarnel::run::io::StreamDataShape;

// Owned element storage; unlike std::vector<bool> it stores one byte per Bool.
template <class T> class Values
{
public:
    explicit Values(std::size_t size = 0, T value = T{}) : data_(new T[size == 0 ? 1 : size]), size_(size)
    {
        for (std::size_t i = 0; i < size; ++i)
            data_[i] = value;
    }
    Values(std::initializer_list<T> values) : Values(values.size())
    {
        std::size_t i = 0;
        for (T v : values)
            data_[i++] = v;
    }
    Values(const Values& other) : Values(other.size_)
    {
        for (std::size_t i = 0; i < size_; ++i)
            data_[i] = other.data_[i];
    }

    T* data() const noexcept { return data_.get(); }
    std::size_t size() const noexcept { return size_; }
    T& operator[](std::size_t i) const noexcept { return data_[i]; }
    ElementSlice slice() const noexcept { return {primitive_type_of<T>, data_.get(), size_}; }
    ElementSliceMut slice_mut() const noexcept { return {primitive_type_of<T>, data_.get(), size_}; }

private:
    std::unique_ptr<T[]> data_;
    std::size_t size_;
};

template <class T> DataRef uniform(const Values<T>& values)
{
    return DataRef::uniform(values.slice());
}

template <class T> DataRef stream(const Values<T>& values, std::uint16_t channels = 1)
{
    return DataRef::stream(values.slice(), StreamDataShape::interleaved(channels, values.size() / channels));
}

template <class T> DataMut uniform_out(const Values<T>& values)
{
    return DataMut::uniform(values.slice_mut());
}

template <class T> DataMut stream_out(const Values<T>& values, std::uint16_t channels = 1)
{
    return DataMut::stream(values.slice_mut(),
                           StreamDataShape::interleaved(channels, values.size() / channels));
}

// An atom event view over owned offsets and payload.
template <class T> struct Events
{
    std::vector<std::uint32_t> offsets;
    Values<T> payload;
    std::uint16_t lanes = 1;
    std::uint32_t origin = 0;

    DataRef view() const
    {
        return DataRef::event(*EventDataRef::atom(offsets, payload.slice(), lanes, origin,
                                                  static_cast<std::uint32_t>(offsets.size())));
    }
};

// A fresh atom event buffer as the run machine allocates it: empty, sorted, origin 0, no window limit.
template <class T> struct EventBuffer
{
    EventBuffer(std::size_t capacity, std::uint16_t lanes)
        : offsets(capacity), permutation(capacity), payload(capacity * lanes), lanes(lanes)
    {
    }
    EventBuffer(const EventBuffer&) = delete;

    DataMut view()
    {
        return DataMut::event(
            *EventDataMut::from_parts(offsets, permutation, cells, payload.slice_mut(), lanes));
    }

    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> permutation;
    EventCells cells;
    Values<T> payload;
    std::uint16_t lanes;
};

// One stage run: the views, both frame ranges [0, frames).
struct Stage
{
    std::vector<DataRef> inputs;
    std::vector<DataMut> outputs;
    std::size_t frames = 0;

    ProcessorCtx ctx() { return {inputs, 0, frames, outputs, 0, frames}; }
};

using Kernel = void (*)(ProcessorCtx&) noexcept;

inline void run(Kernel kernel, Stage& stage)
{
    ProcessorCtx ctx = stage.ctx();
    kernel(ctx);
}

// The block sizes every loop test sweeps: kernels need no block longer than a few hundred frames.
inline std::vector<std::size_t> block_sizes()
{
    return tarnel_test::block_sizes(700);
}

// Equal bit for bit, or both NaN: NaN payloads from the math library are not part of any rule.
template <class T> bool same_value(T expected, T actual)
{
    if constexpr (std::is_floating_point_v<T>)
    {
        if (expected != expected)
            return actual != actual;
        using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
        return std::bit_cast<Bits>(expected) == std::bit_cast<Bits>(actual);
    }
    else
        return expected == actual;
}

using vessik_testing::stop_pattern;

} // namespace kernel_test
