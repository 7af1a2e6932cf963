#pragma once
// SpliceAt's lane copy, one member per element type (the routing entry points themselves are declared in
// std/processors.h). Audio thread only; writes straight into the destination channel.

#include "tarnel/src/run/io/data.h"

#include <cstddef>
#include <cstdint>

namespace tarnel::standard
{

struct SpliceAt
{
    // Audio thread. Fills every frame of `destination` from `source` (uniform or stream data of the element
    // type): from its channel 0 when it has one channel, else from channel `lane`. A uniform source writes
    // its one value everywhere; a stream source gives its frames `first` onwards, which must all exist.
    static void splice_bool(const run::io::ChannelMut<bool>& destination, const run::io::DataRef& source,
                            std::size_t lane, std::size_t first) noexcept;
    static void splice_4byte_b(const run::io::ChannelMut<std::int32_t>& destination,
                               const run::io::DataRef& source, std::size_t lane, std::size_t first) noexcept;
    static void splice_8byte_b(const run::io::ChannelMut<std::int64_t>& destination,
                               const run::io::DataRef& source, std::size_t lane, std::size_t first) noexcept;
    static void splice_4byte_a(const run::io::ChannelMut<float>& destination, const run::io::DataRef& source,
                               std::size_t lane, std::size_t first) noexcept;
    static void splice_8byte_a(const run::io::ChannelMut<double>& destination, const run::io::DataRef& source,
                               std::size_t lane, std::size_t first) noexcept;
};

} // namespace tarnel::standard
