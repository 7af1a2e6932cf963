#pragma once
// Test-only host buffers of one element type with their run views, apart from the machine harness so that
// processor tests need not parse the program builder. Test thread.

#include "tarnel/src/run/io/data.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tarnel_test
{

// Interleaved host data of one element type, with its views.
template <class T> struct HostStream
{
    HostStream(std::uint16_t channels, std::size_t frames, T fill = T{})
        : values(channels * frames, fill), channels(channels), frames(frames)
    {
    }
    tarnel::run::io::DataRef ref() const
    {
        using namespace tarnel::run::io;
        return DataRef::stream(ElementSlice::of(std::span<const T>(values)),
                               StreamDataShape::interleaved(channels, frames));
    }
    tarnel::run::io::DataMut mut()
    {
        using namespace tarnel::run::io;
        return DataMut::stream(ElementSliceMut::of(std::span<T>(values)),
                               StreamDataShape::interleaved(channels, frames));
    }
    std::vector<T> values;
    std::uint16_t channels;
    std::size_t frames;
};

template <class T> struct HostUniform
{
    explicit HostUniform(std::vector<T> initial) : values(std::move(initial)) {}
    tarnel::run::io::DataMut mut()
    {
        using namespace tarnel::run::io;
        return DataMut::uniform(ElementSliceMut::of(std::span<T>(values)));
    }
    std::vector<T> values;
};

} // namespace tarnel_test
