/*
 * Builds a clip function around one device and, on request, lowers it to see whether its types
 * agree. The constructor declares the function's parameters in a fixed order (input, then one per
 * key, then the position), compile appends the device's nodes to the same builder, and
 * lowering_error consumes that builder. Compilation and all reads of the builder therefore come
 * before lowering.
 */
#include "corvane/tests/build/device/device_compile_fixture.h"

#include "corvane/src/build/combine.h"
#include "tarnel/src/hir/lower/module.h"

#include <sstream>
#include <utility>

namespace corvane_test
{

using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Timing;

// The builder is declared before the input in the class, so it already exists when the input
// parameter is added to it.
DeviceCompileFixture::DeviceCompileFixture(ChannelType type, std::span<const std::string_view> keys,
                                           bool with_position, std::vector<tarnel::hir::Ty> outputs)
    : builder("clip", std::move(outputs)), input_type(type),
      input(builder.add_param(corvane::build::channel_value_type(type), "input"))
{
    for (std::string_view key : keys)
        params.push_back({corvane::document::DeviceParamId::checked(key),
                          builder.add_param(tarnel::hir::Ty::scalar(PrimitiveType::f32, Timing::stream),
                                            std::string(key))});
    if (with_position)
        position = builder.add_param(tarnel::hir::Ty::scalar(PrimitiveType::f64, Timing::stream), "position");
}

corvane::build::device::CompiledDevice
DeviceCompileFixture::compile(const corvane::document::clip::mixer::device::Device& device)
{
    // The constant state key 0x1234 is 4660 in decimal, which listings show as #4660.
    return corvane::build::device::compile_device(device, builder, input, input_type, params, position,
                                                  fixture_state_key);
}

std::string lowering_error(DeviceCompileFixture&& fixture, tarnel::hir::ExprId output)
{
    // The output must come from this fixture's builder, which is moved from here and cannot be
    // read afterwards.
    tarnel::hir::HirModule module;
    module.declare_function(tarnel::hir::FunctionId(1));
    module.define_function(tarnel::hir::FunctionId(1), std::move(fixture.builder).finish({output}));
    auto lowered = tarnel::hir::lower::lower_module(module);
    if (lowered.ok())
        return "";
    std::ostringstream text;
    text << lowered.error();
    return text.str();
}

} // namespace corvane_test
