// The out-of-line stop of per-frame control reads. Audio thread.

#include "wobrix/src/core/control.h"

#include "base/src/stop.h"

namespace wobrix::core
{

void Control::stop_beyond(std::size_t frame) const noexcept
{
    base::fatal_stopf("control frame %zu is beyond its %zu per-frame values", frame, values_.size());
}

} // namespace wobrix::core
