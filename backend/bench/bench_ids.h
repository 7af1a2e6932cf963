#pragma once
// Ids and steps for the benchmarks' generated documents: an id made from a kind byte and a number, so that
// each generated thing has a fixed, distinct id. Benchmark thread.

#include "base/src/uuid.h"
#include "corvane/src/document/clip/mixer/channel.h"
#include "corvane/src/document/clip/mixer/device/device.h"
#include "corvane/src/document/uuid_id.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace backend_bench
{

template <class Id> Id bench_id(std::uint32_t n, std::uint8_t kind)
{
    // The kind in both halves: the build keys instances by their low 64 bits, which must not be all zero.
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = kind;
    bytes[8] = kind;
    bytes[12] = static_cast<std::uint8_t>(n >> 24);
    bytes[13] = static_cast<std::uint8_t>(n >> 16);
    bytes[14] = static_cast<std::uint8_t>(n >> 8);
    bytes[15] = static_cast<std::uint8_t>(n);
    return Id{base::Uuid(bytes)};
}

inline corvane::document::ClipId clip_at(std::uint32_t n)
{
    return bench_id<corvane::document::ClipId>(n, 1);
}

inline corvane::document::ChannelId channel_of(std::uint32_t n)
{
    return bench_id<corvane::document::ChannelId>(n, 2);
}

inline corvane::document::clip::mixer::Step device_step(corvane::document::StepId id,
                                                        corvane::document::clip::mixer::device::Device device)
{
    using corvane::document::clip::mixer::StepKind;
    return corvane::document::clip::mixer::Step{std::nullopt, std::nullopt,
                                                StepKind::device(std::move(device)), id, false};
}

} // namespace backend_bench
