// Per-frame or constant parameter values. Audio thread.

#include "wobrix/src/core/control.h"

#include "base/src/stop.h"

namespace wobrix::core
{

float Control::value_at(std::size_t frame) const noexcept
{
    if (constant_)
        return value_;
    if (frame >= values_.size()) [[unlikely]]
        base::fatal_stopf("control frame %zu is beyond its %zu per-frame values", frame, values_.size());
    return values_[frame];
}

} // namespace wobrix::core
