#pragma once
// The clip compiler: one clip of the document into the body of its function, with what the build keeps of
// it. The clip's inputs become parameters of the function; its sources (inputs, the tempo, modulators)
// become normalised values that modulations read and clamped values that bases read; each target's stored
// value, base and modulations become one value. The core then compiles itself and the mixer routes and sums
// what reaches each channel, running each channel's devices; tail gates keep the clip's stage up while a
// device still sounds, and the clip reports once when it stops playing. Build thread.

#include "base/src/result.h"
#include "corvane/src/build/compiled_clip.h"
#include "corvane/src/build/device/compiled_device.h"
#include "corvane/src/build/head_table.h"
#include "corvane/src/build/input_binding.h"
#include "corvane/src/build/instance_call.h"
#include "corvane/src/build/param_keys.h"
#include "corvane/src/document/data_type/channel_type.h"
#include "corvane/src/document/document_issue.h"
#include "tarnel/src/hir/builder.h"

#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace corvane::document
{
struct Document;
}
namespace corvane::document::asset
{
class AssetRegistry;
}
namespace corvane::document::clip
{
class Clip;
}
namespace corvane::document::clip::mixer::device
{
class Device;
}

namespace corvane::build
{

class ParamRegistry;

// One bound input of a child instance.
struct InstanceInputBinding
{
    document::InstanceId instance;
    document::ClipInputId input;
    ExprId value;
};

// One output of a child instance and the channel type it carries.
struct InstanceOutput
{
    document::InstanceId instance;
    document::OutputId output;
    document::data_type::ChannelType type;
};

// One clip's compile, made by the driver and consumed by compile_clip. The builder carries the function's
// name, its result types and its four leading parameters.
struct ClipCompileContext
{
    ClipCompileContext(tarnel::hir::HirBuilder builder, const document::Document& document,
                       const HeadTable& head_table, HeadEntry own_head,
                       const std::unordered_map<document::ClipId, FunctionId>& clip_functions,
                       SharedCompileState& shared, const document::asset::AssetRegistry& assets,
                       ParamRegistry& param_registry, const document::clip::Clip& clip,
                       document::ClipId clip_id, ExprId body_dist, ExprId trigger_key, ExprId instance_key,
                       ExprId tempo, bool fixed_parameters);

    tarnel::hir::HirBuilder builder;
    // In binding order; the values become the core's call arguments.
    std::vector<InstanceInputBinding> instance_bindings;
    std::vector<InstanceOutput> instance_outputs;
    std::unordered_map<document::InstanceId, InstanceCall> instances;
    // One per clip input, in the clip's input order.
    std::vector<tarnel::data_type::Scalar> parameter_defaults;
    // The LFO rates and modulation depths the clip declares, with their current values.
    std::vector<std::pair<ParamId, tarnel::data_type::Scalar>> live_parameters;
    // The clip's "position", built on first use.
    std::optional<ExprId> position;
    const document::Document& document;
    // Every clip compiled so far, the children included.
    const HeadTable& head_table;
    HeadEntry own_head;
    const std::unordered_map<document::ClipId, FunctionId>& clip_functions;
    SharedCompileState& shared;
    const document::asset::AssetRegistry& assets;
    ParamRegistry& param_registry;
    const document::clip::Clip& clip;
    // Each source's value as modulations read it: in 0..1, or -1..1 for a bipolar source.
    std::unordered_map<document::Source, ExprId> modulation_values;
    // Each base source's raw value, clamped to its own range.
    std::unordered_map<document::Source, ExprId> base_values;
    // The function parameter of each clip input.
    std::unordered_map<document::ClipInputId, ExprId> input_values;
    std::unordered_map<DepthParamKey, ParamId> depth_parameters;
    std::unordered_map<ModulatorParamKey, ParamId> rate_parameters;
    document::ClipId clip_id;
    // Body distance (F32 stream), trigger and instance keys (I64 streams), tempo (F32 stream).
    ExprId body_dist;
    ExprId trigger_key;
    ExprId instance_key;
    ExprId tempo;
    // Rates and depths as literals instead of live parameters.
    bool fixed_parameters = false;
    // Set once compile_patch has bound the clip's inputs.
    bool patch_bound = false;
};

// The compiled clip, or the issue of the clip that stopped it.
base::Result<CompiledClip, document::DocumentIssue> compile_clip(ClipCompileContext context);

// The first phase: each clip input a parameter with its default, its normalised value and, for a base, its
// clamped value; the tempo's values when the patch reads it; every modulator in patch order.
void compile_patch(ClipCompileContext& context);

// The clip's input parameters in its input order; only after compile_patch.
std::vector<ExprId> collect_own_head_inputs(const ClipCompileContext& context);

// The clip's "position" (F64 stream, samples): built on the first call from the body distance and the own
// head duration in samples, the same id afterwards.
ExprId clip_position(ClipCompileContext& context);

// The target's value from its binding. With a tempo context, the tempo is read from it instead of from the
// value maps. A source without a value gives DanglingSource.
BindingResult compile_binding(ClipCompileContext& context, const document::InputPath& target,
                              const ValueBinding& binding, TempoContext* tempo);

// The depth factor of a numeric modulation: none for a fixed depth of exactly 1, a literal for any other
// fixed depth, else a live parameter kept by the registry under (clip, target, source).
std::optional<ExprId> mapping_depth(ClipCompileContext& context, const document::InputPath& target,
                                    const document::clip::modulation::ModulationSource& modulation);
// As mapping_depth for a modulation onto a device parameter, with the depth in the parameter's own unit.
std::optional<ExprId> device_param_depth(ClipCompileContext& context,
                                         const document::clip::mixer::device::Device& device,
                                         const document::DeviceParamId& key,
                                         const document::InputPath& target,
                                         const document::clip::modulation::ModulationSource& modulation);

// The values `device` (the device of `step` in `channel`) reads, one per parameter key of its kind in order,
// appended to `params` as each is made: the parameter's own value (a literal with fixed parameters, else a
// live parameter recorded in `device_params`), or its target declared from a base, with each modulation
// summed on and the sum clamped to the parameter's program range. A source without a value ends the walk
// with DanglingSource; the parameters before it stay appended.
base::Result<void, document::DocumentIssue>
compile_modulation_mappings(ClipCompileContext& context, const document::clip::mixer::device::Device& device,
                            const document::ChannelId& channel, const document::StepId& step,
                            std::vector<device::ParamNode>& params,
                            std::unordered_map<document::DeviceParamPath, ParamId>& device_params);

// A source's value kind in `clip`; none for a source the clip does not hold. The clip must outlive it.
std::function<std::optional<document::ValueKind>(const document::Source&)>
source_kind_resolver(const document::clip::Clip& clip);

} // namespace corvane::build
