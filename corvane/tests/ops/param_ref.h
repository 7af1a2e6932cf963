#pragma once
// Parameter inputs for processor tests: one value as a uniform view, several as a one-channel stream. Test
// thread.

#include "tarnel/src/run/io/data.h"

#include <span>
#include <vector>

namespace corvane_test
{

// `values` as a parameter input, which must outlive the view: one value as a uniform view, more as a stream
// of one value per frame.
template <class T> tarnel::run::io::DataRef param_ref(const std::vector<T>& values)
{
    namespace io = tarnel::run::io;
    io::ElementSlice slice = io::ElementSlice::of(std::span<const T>(values));
    if (values.size() == 1)
        return io::DataRef::uniform(slice);
    return io::DataRef::stream(slice, io::StreamDataShape::interleaved(1, values.size()));
}
template <class T> tarnel::run::io::DataRef param_ref(const std::vector<T>&& values) = delete;

} // namespace corvane_test
