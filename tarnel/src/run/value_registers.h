// What the value stages (machine_value.cpp) and the reductions and search (machine_reduce.cpp) share: the
// channel count of what they read. Audio thread.

#pragma once

#include "base/src/stop.h"
#include "tarnel/src/run/index_check.h"
#include "tarnel/src/run/machine.h"
#include "tarnel/src/run/machine_messages.h"

#include <cstddef>

namespace tarnel::run
{

// The channel count of uniform or stream data.
inline std::size_t channels_of(const io::DataRef& value) noexcept
{
    if (const io::ElementSlice* uniform = value.uniform_values())
        return uniform->size();
    if (const io::UntypedStreamRef* stream = value.stream_data())
        return stream->shape.channels;
    base::fatal_stop(machine_messages::channels_of_event);
}

} // namespace tarnel::run
