// The bounds check of an index into the run machine's own tables: a miss is a broken program or machine,
// never outside input.

#pragma once

#include "base/src/stop.h"
#include "tarnel/src/program/messages.h"

#include <cstddef>

namespace tarnel::run
{

inline void check_index(std::size_t index, std::size_t length) noexcept
{
    if (index >= length) [[unlikely]]
        base::fatal_stopf(program::messages::index_out_of_bounds, length, index);
}

} // namespace tarnel::run
