#pragma once
// A clip function under construction with what device compilation reads: an input of a channel type, one
// F32 stream parameter per parameter key (named after its key) and an F64 position. Test thread.

#include "corvane/src/build/device/device_compile.h"
#include "tarnel/src/hir/builder.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane_test
{

using corvane::document::data_type::ChannelLayout;
using corvane::document::data_type::ChannelType;

struct DeviceCompileFixture
{
    // `output` is the type of the function's one result, for fixtures that lower what they compiled.
    DeviceCompileFixture(ChannelType input_type, std::span<const std::string_view> keys, bool with_position,
                         std::vector<tarnel::hir::Ty> outputs = {});

    corvane::build::device::CompiledDevice
    compile(const corvane::document::clip::mixer::device::Device& device);

    tarnel::hir::HirBuilder builder;
    ChannelType input_type;
    tarnel::hir::ExprId input;
    std::vector<corvane::build::device::ParamNode> params;
    std::optional<tarnel::hir::ExprId> position;
};

// The fixture's function with `output` as its result lowered: the type check's error text, or empty.
std::string lowering_error(DeviceCompileFixture&& fixture, tarnel::hir::ExprId output);

inline constexpr tarnel::hir::StateKey fixture_state_key{0x1234};

} // namespace corvane_test
