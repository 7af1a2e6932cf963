#pragma once
// A clip function under construction with what device compilation reads: an input of a channel type, one
// F32 stream parameter per parameter key (named after its key) and an F64 position. Test thread.

#include "corvane/src/document/clip/mixer/device/device.h"
#include "tarnel/src/hir/builder.h"

#include <optional>
#include <string_view>
#include <vector>

namespace corvane_test
{

using corvane::document::data_type::ChannelLayout;
using corvane::document::data_type::ChannelType;

struct DeviceCompileFixture
{
    DeviceCompileFixture(ChannelType input_type, std::span<const std::string_view> keys, bool with_position);

    corvane::document::clip::mixer::device::CompiledDevice
    compile(const corvane::document::clip::mixer::device::Device& device);

    tarnel::hir::HirBuilder builder{"clip", {}};
    ChannelType input_type;
    tarnel::hir::ExprId input;
    std::vector<corvane::document::clip::mixer::device::ParamNode> params;
    std::optional<tarnel::hir::ExprId> position;
};

inline constexpr tarnel::hir::StateKey fixture_state_key{0x1234};

} // namespace corvane_test
