// The values a device's parameters feed its operator: each parameter's own value, or a base, with its
// modulations summed on and clamped to the parameter's program range.

#include "base/src/stop.h"
#include "corvane/src/build/clip_compiler.h"
#include "corvane/src/build/device/device_compile.h"
#include "corvane/src/build/node_ops.h"
#include "corvane/src/build/param_registry.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/mixer/device/device.h"

#include <cmath>
#include <string>

namespace corvane::build
{

namespace
{

using device::ParamNode;
using document::DocumentIssue;
using document::Source;
using document::clip::mixer::device::Device;
using document::clip::mixer::device::ParamDescriptor;
using document::clip::modulation::ModulationSource;
using tarnel::data_type::Scalar;
using namespace nodes;

base::Result<ExprId, DocumentIssue> fail_dangling(const Source& source)
{
    return base::fail(DocumentIssue{DocumentIssue::DanglingSource{source}});
}

// The parameter's program value as the device holds it now; anything but an F32 is a broken device table.
float operand_value(const Device& device, const document::DeviceParamId& key)
{
    const std::optional<Scalar> value = device.current_operator_value(key);
    if (value && value->element_type() == PrimitiveType::f32)
        return value->as_f32();
    const std::string got = value ? "Some(" + std::string(debug_text(*value).view()) + ")" : "None";
    base::fatal_stopf("device param `%s` has no F32 operand value (got %s)", key.to_string().c_str(),
                      got.c_str());
}

// One modulation's term: the source's value, times its depth in program units unless that is exactly 1.
base::Result<ExprId, DocumentIssue> modulation_term(ClipCompileContext& context, const Device& device,
                                                    const document::DeviceParamId& key,
                                                    const document::InputPath& target,
                                                    const ModulationSource& modulation)
{
    auto found = context.modulation_values.find(modulation.source);
    if (found == context.modulation_values.end())
        return fail_dangling(modulation.source);
    const std::optional<ExprId> scale = device_param_depth(context, device, key, target, modulation);
    if (!scale)
        return found->second;
    return bind_apply(context.builder, element_wise<tarnel::ops::Mul>(2, PrimitiveType::f32),
                      {found->second, *scale}, "mod_scaled", f32s);
}

// `terms` (the leading one already in) followed by one per modulation; one term is the value, more their
// sum.
base::Result<ExprId, DocumentIssue> summed(ClipCompileContext& context, const Device& device,
                                           const document::DeviceParamId& key,
                                           const document::InputPath& target,
                                           const std::vector<ModulationSource>& modulations,
                                           std::vector<ExprId> terms)
{
    for (const ModulationSource& modulation : modulations)
    {
        base::Result<ExprId, DocumentIssue> term = modulation_term(context, device, key, target, modulation);
        if (!term.ok())
            return term;
        terms.push_back(*term);
    }
    if (terms.size() == 1)
        return terms.front();
    const std::size_t count = terms.size();
    return bind_apply(context.builder, element_wise<tarnel::ops::Add>(count, PrimitiveType::f32),
                      std::move(terms), "mod_sum", f32s);
}

// The modulated value held to the program range: a pick's option indices, a number's ends carried into
// program units as its values are. A key without a descriptor is not held.
ExprId clamped_to_range(HirBuilder& builder, const Device& device, const document::DeviceParamId& key,
                        ExprId value)
{
    const std::optional<ParamDescriptor> descriptor = device.param_descriptor(key);
    if (!descriptor)
        return value;
    if (const auto* pick = descriptor->quantity.as_pick())
        return bind_clamped(builder, value, 0.0f,
                            pick->labels.empty() ? 0.0f : static_cast<float>(pick->labels.size() - 1));
    const auto& number = *descriptor->quantity.as_number();
    const bool log = descriptor->quantity.is_logarithmic();
    auto program = [&](float end) { return (log ? std::log2(end) : end) * number.factor + number.offset; };
    return bind_clamped(builder, value, program(number.min), program(number.max));
}

// One parameter's value.
base::Result<ExprId, DocumentIssue>
parameter_value(ClipCompileContext& context, const Device& device, const document::DeviceParamPath& path,
                std::unordered_map<document::DeviceParamPath, ParamId>& device_params)
{
    HirBuilder& builder = context.builder;
    const document::DeviceParamId& key = path.param;
    const float value = operand_value(device, key);
    const document::InputPath target{document::InputPath::DeviceParam{path}};
    const auto entry = context.clip.connections.modulations.find(target);
    const bool has_entry = entry != context.clip.connections.modulations.end();

    if (has_entry && entry->second.base)
    {
        const Source& base = *entry->second.base;
        auto found = context.base_values.find(base);
        if (found == context.base_values.end())
            return fail_dangling(base);
        const std::optional<document::ValueKind> kind = base.value_kind(context.clip);
        base::check(kind.has_value(), "a base the source expressions resolved is a source the clip holds");
        ExprId base_value = found->second;
        if (*kind == document::ValueKind::integer)
            base_value = bind_cast(builder, base_value, PrimitiveType::f32, "integer_widened");
        const std::optional<ExprId> bridged = device::declare_param_target(device, key, base_value, builder);
        if (!bridged)
            base::fatal_stopf("device param `%s` has no F32 operand to bridge a base into",
                              key.to_string().c_str());
        base::Result<ExprId, DocumentIssue> sum =
            summed(context, device, key, target, entry->second.sources, {*bridged});
        if (!sum.ok())
            return sum;
        return clamped_to_range(builder, device, key, *sum);
    }

    ExprId own;
    if (context.fixed_parameters)
        own = literal(builder, value);
    else
    {
        const ParamId param = context.param_registry.device(context.clip_id, path);
        device_params.insert_or_assign(path, param);
        context.live_parameters.emplace_back(param, Scalar::f32(value));
        own = builder.param_stream(param);
    }
    if (!has_entry || entry->second.sources.empty())
        return own;
    // A fixed zero adds nothing to the sum.
    std::vector<ExprId> terms;
    if (!context.fixed_parameters || value != 0.0f)
        terms.push_back(own);
    base::Result<ExprId, DocumentIssue> sum =
        summed(context, device, key, target, entry->second.sources, std::move(terms));
    if (!sum.ok())
        return sum;
    return clamped_to_range(builder, device, key, *sum);
}

} // namespace

base::Result<void, DocumentIssue>
compile_modulation_mappings(ClipCompileContext& context, const Device& device,
                            const document::ChannelId& channel, const document::StepId& step,
                            std::vector<ParamNode>& params,
                            std::unordered_map<document::DeviceParamPath, ParamId>& device_params)
{
    for (std::string_view key : Device::param_keys(device.kind()))
    {
        const document::DeviceParamPath path{channel, step, document::DeviceParamId::checked(key)};
        base::Result<ExprId, DocumentIssue> value = parameter_value(context, device, path, device_params);
        if (!value.ok())
            return base::fail(std::move(value).error());
        params.push_back(ParamNode{path.param, *value});
    }
    return {};
}

} // namespace corvane::build
