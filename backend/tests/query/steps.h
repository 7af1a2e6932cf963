#pragma once
// Mixer steps with numbered ids for the query tests. Test thread.

#include "corvane/src/document/clip/mixer/channel.h"
#include "corvane/tests/build/support/document_fixture.h"

#include <cstdint>
#include <optional>

namespace query_steps
{

// An id whose high half is 0x57 and whose low half is `n`.
inline corvane::document::StepId step_id(std::uint64_t n)
{
    return corvane_test::id_with<corvane::document::StepId>(0x57, n);
}

inline corvane::document::clip::mixer::Step
device_step(corvane::document::clip::mixer::device::DeviceKind kind, std::uint64_t n, bool bypassed = false)
{
    using namespace corvane::document::clip::mixer;
    return Step{std::nullopt, std::nullopt, StepKind::device(device::Device(kind)), step_id(n), bypassed};
}

inline corvane::document::clip::mixer::Step send_step(const corvane::document::ChannelId& target,
                                                      std::uint64_t n, bool bypassed = false)
{
    using namespace corvane::document::clip::mixer;
    return Step{std::nullopt, std::nullopt, StepKind::send(target), step_id(n), bypassed};
}

} // namespace query_steps
