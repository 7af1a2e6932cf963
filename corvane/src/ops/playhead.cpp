// The clip cores' playhead output. Audio thread.

#include "corvane/src/ops/playhead.h"

#include "base/src/stop.h"
#include "corvane/src/ops/messages.h"

namespace corvane::ops
{

// Checks that the view is uniform, then f32, then two wide before touching it, so a mismatch stops
// with neither lane changed.
void write_playhead(const tarnel::run::io::DataMut& output, float position, float rate) noexcept
{
    const tarnel::run::io::ElementSliceMut* uniform = output.uniform_values();
    if (uniform == nullptr) [[unlikely]]
        base::fatal_stop(messages::playhead_uniform);
    tarnel::run::io::detail::check_element_type(tarnel::data_type::PrimitiveType::f32,
                                                output.element_type().element());
    if (uniform->size() != 2) [[unlikely]]
        base::fatal_stop(messages::playhead_two_lanes);
    // The size test above must stay ahead of these writes, since std::span indexing promises no
    // bounds check.
    std::span<float> lanes = uniform->typed<float>();
    lanes[0] = position;
    lanes[1] = rate;
}

} // namespace corvane::ops
