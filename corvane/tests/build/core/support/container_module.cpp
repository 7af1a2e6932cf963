// The container cores' test parent.

#include "corvane/tests/build/core/support/container_module.h"

#include "corvane/src/build/combine.h"
#include "corvane/src/build/core/audio/audio_compile.h"
#include "corvane/src/build/core/compile_core.h"
#include "corvane/src/build/core/core_nodes.h"
#include "corvane/src/build/core_compile.h"
#include "corvane/src/document/asset/asset_registry.h"
#include "corvane/src/document/clip/core/any_clip_core.h"
#include "tarnel/src/hir/module.h"

#include <gtest/gtest.h>

#include <unordered_map>
#include <utility>

namespace corvane_test
{

using namespace corvane::build::core::nodes;
using corvane::build::CoreCompileContext;
using corvane::build::InstanceCall;
using corvane::document::AssetId;
using corvane::document::CoreInputId;
using corvane::document::data_type::ChannelLayout;
using corvane::document::data_type::ChannelType;

namespace
{

// The one asset of these tests: the registry stores its entry under this id and every audio
// child's core names it, so the two uses must stay equal.
const AssetId numbered_asset = AssetId{
    base::Uuid(std::array<std::uint8_t, 16>{0xa5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})};

// The clip id of child `index`, whose low half keys its audio operator.
corvane::document::ClipId id_of_child(std::size_t index)
{
    // Child 0 ends in byte 1 and child 1 in byte 2, so neither half of an id is all zero. The last
    // byte wraps at index 255 and ids repeat after 256 children.
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = 0xc1;
    bytes[15] = static_cast<std::uint8_t>(index + 1);
    return corvane::document::ClipId{base::Uuid(bytes)};
}

tarnel::hir::FunctionId child_function(std::size_t index)
{
    // Child ids start at 10, clear of the parent's id 1. The instance records and the module's
    // definitions both derive the id from the child's index here, which is what ties a call to its
    // body.
    return tarnel::hir::FunctionId(10 + index);
}

const corvane::document::asset::AssetRegistry& numbered_registry()
{
    // Built on the first call and kept until the program ends, so every compile context can be
    // given a reference to the same registry.
    static const corvane::document::asset::AssetRegistry registry = []
    {
        corvane::document::asset::AudioAssetMeta meta;
        meta.sample_rate = static_cast<std::uint32_t>(container_rate);
        meta.channel_layout = ChannelLayout::stereo;
        // 32768 frames, which is about 0.68 seconds at the shared rate of 48000.
        meta.duration_frames = std::uint64_t{1} << 15;
        corvane::document::asset::AssetRegistry assets;
        assets.insert(
            numbered_asset,
            corvane::document::asset::AssetEntry{
                *corvane::document::asset::BundlePath::from_text("assets/n.wav"), "n.wav", {}, {}, 0, meta});
        return assets;
    }();
    return registry;
}

// An audio clip's function as the build makes it: its core's tail, stage and output.
tarnel::hir::HirFunction audio_function(const corvane::document::clip::core::audio::ClipRange& range,
                                        std::size_t index)
{
    // The result types are tail, stage and one stereo value. The list given to finish below has to
    // follow the same order.
    HirBuilder builder("audio_child",
                       {f32_stream_ty(), i32_ty(),
                        corvane::build::channel_value_type(ChannelType::audio(ChannelLayout::stereo))});
    // The harness passes inputs by position, so the order body distance, trigger key, instance
    // key, tempo is a contract. The parent declares its four parameters in the same order.
    const ExprId distance = builder.add_param(f32_stream_ty(), "body_dist");
    const ExprId trigger = builder.add_param(i64_stream_ty(), "trigger_key");
    const ExprId key = builder.add_param(i64_stream_ty(), "instance_key");
    const ExprId tempo = builder.add_param(f32_stream_ty(), "tempo");
    const std::unordered_map<CoreInputId, ExprId> no_inputs;
    corvane::build::SharedCompileState shared;
    const corvane::document::clip::core::audio::AudioCore core{
        numbered_asset, range,
        corvane::document::clip::core::audio::LoadMode{
            corvane::document::clip::core::audio::LoadMode::InMemory{}}};
    // Apart from the range, the clip id is what sets one audio child apart from the next, as it is
    // derived from the index. Two children sharing an id would also share the key of their audio
    // operator.
    corvane::build::CompiledCore compiled =
        corvane::build::core::audio::compile_core(core, builder,
                                                  CoreCompileContext{{},
                                                                     {},
                                                                     {},
                                                                     {},
                                                                     {},
                                                                     no_inputs,
                                                                     {},
                                                                     numbered_registry(),
                                                                     id_of_child(index),
                                                                     distance,
                                                                     trigger,
                                                                     key,
                                                                     tempo},
                                                  shared);
    // Finishing consumes the builder, so whatever is needed from it must be read earlier. The core
    // has to publish an output called "output" for the lookup to succeed.
    return std::move(builder).finish(
        {compiled.tail, compiled.stage,
         compiled.core_outputs.at(corvane::document::OutputId::checked("output"))});
}

// The parent's builder with its four parameters, and the context the core compiles in.
struct Parent
{
    // The result types have to be known when the builder is constructed, so the lambda lists them
    // first: tail, stage, then one value per entry of setting.outputs. With two outputs the parent
    // therefore has four results.
    explicit Parent(const ContainerSetting& setting)
        : builder("parent",
                  [&]
                  {
                      std::vector<Ty> results{f32_stream_ty(), i32_ty()};
                      for (ChannelType type : setting.outputs)
                          results.push_back(corvane::build::channel_value_type(type));
                      return results;
                  }())
    {
        // Same order as in the audio children, since the run harness binds these four by position.
        distance = builder.add_param(f32_stream_ty(), "body_dist");
        trigger = builder.add_param(i64_stream_ty(), "trigger_key");
        key = builder.add_param(i64_stream_ty(), "instance_key");
        tempo = builder.add_param(f32_stream_ty(), "tempo");
    }

    // Besides filling in the context, this emits the input bindings into the builder, so a second
    // call would emit them again. Used as an argument of compile_core, it runs before the core
    // adds any code of its own, and the bound expressions exist by the time the core reads them.
    CoreCompileContext context(const corvane::document::clip::core::AnyClipCore& core,
                               const ContainerSetting& setting, std::optional<std::size_t> drop_record,
                               std::optional<std::size_t> drop_tempo, bool drop_inputs)
    {
        if (const auto* stack = std::get_if<corvane::document::clip::core::stack::StackCore>(&core.value());
            stack != nullptr && !drop_inputs)
            for (std::size_t layer = 0; layer < stack->layers.size(); ++layer)
            {
                // A layer past the end of the list gets minus infinity, which lies below every
                // finite distance and so keeps it enabled.
                const float above = layer < setting.enabled_above.size()
                                        ? setting.enabled_above[layer]
                                        : -std::numeric_limits<float>::infinity();
                // The comparison is strict. With a threshold of 5 and distances 7, 6, 5, 4 the
                // layer is enabled on the first two frames and disabled from the frame at exactly
                // 5.
                const ExprId enabled = builder.let_in_body(
                    bool_stream_ty(),
                    element_wise<tarnel::ops::LessThan>(builder, PrimitiveType::f32, Timing::stream,
                                                        {f32_literal(builder, above), distance}),
                    "enabled_input");
                // Inputs are keyed by the layer's own id rather than its position, so each
                // threshold follows the layer it was listed for.
                core_inputs.insert_or_assign(
                    corvane::document::clip::core::stack::StackCore::layer_input_id(stack->layers[layer]),
                    enabled);
            }
        if (const auto* choice =
                std::get_if<corvane::document::clip::core::choice::ChoiceCore>(&core.value());
            choice != nullptr && !drop_inputs)
            bind_choice_inputs(*choice, setting);
        // A loop's inputs depend on the setting alone, so the core is only asked for its kind and
        // not for its contents.
        if (std::holds_alternative<corvane::document::clip::core::loop::LoopCore>(core.value()) &&
            !drop_inputs)
            bind_loop_inputs(setting);
        std::unordered_map<corvane::document::InstanceId, ExprId> tempos;
        std::unordered_map<corvane::document::InstanceId, InstanceCall> instances;
        for (std::size_t i = 0; i < setting.children.size(); ++i)
        {
            const ContainerChild& child = setting.children[i];
            // An empty drop_tempo differs from every index, so by default each child gets a tempo.
            // All children share the parent's tempo parameter.
            if (drop_tempo != i)
                tempos.emplace(child.instance, tempo);
            // The tempo has already been stored at this point, so dropping the record removes just
            // that. The other children keep their indices and with them their function ids.
            if (drop_record == i)
                continue;
            // An audio child takes no inputs. A fake child takes position 0, which is the single
            // literal in the input list of the context returned below.
            InstanceCall call{child.head,
                              child.plays_nothing,
                              child.range ? std::vector<std::size_t>{} : std::vector<std::size_t>{0},
                              child.output_positions,
                              child_function(i),
                              child.instance};
            instances.emplace(child.instance, std::move(call));
        }
        // The fields are given by position, so their order must match the declaration of
        // CoreCompileContext. The tempos and instances are locals and are moved in, while
        // core_inputs is a member of Parent and outlives the returned context.
        return CoreCompileContext{{},
                                  {f32_literal(builder, container_fake_input)},
                                  setting.outputs,
                                  {},
                                  std::move(tempos),
                                  core_inputs,
                                  std::move(instances),
                                  numbered_registry(),
                                  setting.clip,
                                  distance,
                                  trigger,
                                  key,
                                  tempo};
    }

    void bind_choice_inputs(const corvane::document::clip::core::choice::ChoiceCore& choice,
                            const ContainerSetting& setting)
    {
        using corvane::document::clip::core::choice::ChoiceCore;
        // A choice that is not random is driven by a single "selection" stream, and a random one
        // by a weight for each option. Only the inputs of the mode in use are bound.
        if (!choice.mode.is_random())
        {
            // before + (after - before) × [distance ≤ above], an I32 stream as the integer binding gives.
            const ExprId fallen =
                builder.let_in_body(bool_stream_ty(),
                                    element_wise<tarnel::ops::LessOrEqual>(
                                        builder, PrimitiveType::f32, Timing::stream,
                                        {distance, f32_literal(builder, setting.selection_above)}),
                                    "selection_fallen");
            const Ty i32s = Ty::scalar(PrimitiveType::i32, Timing::stream);
            // The cast turns the comparison into 0 or 1, so that it can be multiplied as an
            // integer.
            const ExprId step =
                builder.let_in_body(i32s,
                                    builder.push_expr(tarnel::hir::Cast{
                                        tarnel::hir::Atom{PrimitiveType::i32, std::nullopt}, fallen}),
                                    "selection_step");
            // With before 3, after 1 and a threshold of 10, the literal is -2. At distance 12 the
            // step is 0 and the selection stays 3; at distance 10 the step is 1 and it becomes 1.
            // The difference is computed here in C++, so it has to fit in 32 bits.
            const ExprId moved = builder.let_in_body(
                i32s,
                element_wise<tarnel::ops::Mul>(
                    builder, PrimitiveType::i32, Timing::stream,
                    {step, i32_literal(builder, setting.selection_after - setting.selection_before)}),
                "selection_moved");
            // Adding the starting value last gives every frame either exactly selection_before or
            // exactly selection_after, with no value in between.
            core_inputs.insert_or_assign(
                CoreInputId::checked("selection"),
                builder.let_in_body(
                    i32s,
                    element_wise<tarnel::ops::Add>(builder, PrimitiveType::i32, Timing::stream,
                                                   {moved, i32_literal(builder, setting.selection_before)}),
                    "selection_input"));
            return;
        }
        for (std::size_t k = 0; k < choice.options.size(); ++k)
        {
            // A short weight list is padded with 1, so an empty list gives all options equal
            // weight.
            const float weight = k < setting.weights.size() ? setting.weights[k] : 1.0f;
            // The weight is a constant, so it is widened to a stream to give every frame the same
            // value.
            core_inputs.insert_or_assign(
                ChoiceCore::weight_input_id(choice.options[k]),
                builder.let_in_body(f32_stream_ty(),
                                    builder.push_expr(tarnel::hir::ToStream{f32_literal(builder, weight)}),
                                    "weight_input"));
        }
    }

    void bind_loop_inputs(const ContainerSetting& setting)
    {
        // Strict like the layer test: with a threshold of 100 and a distance starting at 103, the
        // condition holds for three frames and is false from the fourth, where the distance is
        // 100.
        core_inputs.insert_or_assign(
            CoreInputId::checked("condition"),
            builder.let_in_body(bool_stream_ty(),
                                element_wise<tarnel::ops::LessThan>(
                                    builder, PrimitiveType::f32, Timing::stream,
                                    {f32_literal(builder, setting.condition_above), distance}),
                                "condition_input"));
        // Without a count the "count" key is absent from the map, which is different from binding
        // a count of 0.
        if (setting.count)
            core_inputs.insert_or_assign(CoreInputId::checked("count"),
                                         builder.let_in_body(Ty::scalar(PrimitiveType::i32, Timing::stream),
                                                             builder.push_expr(tarnel::hir::ToStream{
                                                                 i32_literal(builder, *setting.count)}),
                                                             "count_input"));
    }

    // The expression ids below are handed out by this builder and mean nothing in another one, so
    // they are kept together with it.
    HirBuilder builder;
    ExprId distance;
    ExprId trigger;
    ExprId key;
    ExprId tempo;
    std::unordered_map<CoreInputId, ExprId> core_inputs;
};

} // namespace

ContainerChild audio_child(const corvane::document::InstanceId& instance,
                           const corvane::document::clip::core::audio::ClipRange& range, std::size_t output)
{
    ContainerChild child;
    child.instance = instance;
    child.range = range;
    // Without a head the duration keeps its default value. A head starting at 0 with its body at
    // 480 gives 480 / 48000 = 0.01 seconds.
    if (range.body_start != range.head_start)
        child.head.value = corvane::build::HeadDuration::Fixed{
            static_cast<double>(range.body_start - range.head_start) / static_cast<double>(container_rate)};
    child.output_positions = {output};
    return child;
}

ContainerChild fake_child_of(const corvane::document::InstanceId& instance, const ChildScript& script,
                             std::size_t output)
{
    // The range stays empty, which is what later selects the fake function and the one-entry input
    // list. The head keeps its default, so a test that needs one sets it on the returned child.
    ContainerChild child;
    child.instance = instance;
    child.script = script;
    child.output_positions = {output};
    return child;
}

ContainerModule compile_container(const corvane::document::clip::core::AnyClipCore& core,
                                  const ContainerSetting& setting)
{
    Parent parent(setting);
    corvane::build::SharedCompileState shared;
    // Probe records can only be collected if the list exists before the core compiles, so it is
    // created first. Otherwise the optional starts empty and result.probes has no records.
    if (setting.probes)
        shared.probes.emplace();
    corvane::build::CompiledCore compiled = corvane::build::core::compile_core(
        core, parent.builder, parent.context(core, setting, std::nullopt, std::nullopt, false), shared);

    ContainerModule result;
    // This list describes the parent's results to the run harness and has to match them one for
    // one: a mono tail stream, a uniform stage, then the instance outputs.
    result.outputs = {OutputKind{OutputKind::Kind::f32_stream, 1},
                      OutputKind{OutputKind::Kind::i32_uniform, 1}};
    // Stereo audio takes two interleaved channels, and every other type is given one.
    for (ChannelType type : setting.outputs)
        result.outputs.push_back(OutputKind{
            OutputKind::Kind::f32_stream,
            type == ChannelType::audio(ChannelLayout::stereo) ? std::uint16_t{2} : std::uint16_t{1}});
    if (shared.probes)
        result.probes = *shared.probes;
    result.option_count = compiled.summary.option_count;
    // The names are copied now because finish() below consumes the builder.
    for (const tarnel::hir::Memory& memory : parent.builder.memories())
        result.memories.push_back(memory.name);
    for (const tarnel::hir::Variable& variable : parent.builder.variables())
        if (variable.name)
            result.variables.push_back(*variable.name);

    // The order matches the result types declared in Parent, so the core must return one instance
    // output for each entry of setting.outputs.
    std::vector<ExprId> results{compiled.tail, compiled.stage};
    results.insert(results.end(), compiled.instance_outputs.begin(), compiled.instance_outputs.end());
    tarnel::hir::HirModule module;
    // Every function is declared before a body is defined, as the parent's body comes first and
    // already refers to the children by id.
    module.declare_function(container_parent_function);
    for (std::size_t i = 0; i < setting.children.size(); ++i)
        module.declare_function(child_function(i));
    module.define_function(container_parent_function, std::move(parent.builder).finish(std::move(results)));
    for (std::size_t i = 0; i < setting.children.size(); ++i)
    {
        const ContainerChild& child = setting.children[i];
        // A child's index picks its function id here just as it did in the instance record, so the
        // children must not be reordered in between.
        module.define_function(child_function(i),
                               child.range ? audio_function(*child.range, i) : fake_child(child.script));
    }
    // If compiling fails, the module stays empty, but the names, probes and option count gathered
    // above are still returned.
    if (std::optional<CompiledModule> compiled = CompiledModule::compile_numbered(module, container_rate))
        result.module.emplace(std::move(*compiled));
    return result;
}

void compile_core_only(const corvane::document::clip::core::AnyClipCore& core,
                       const ContainerSetting& setting, std::optional<std::size_t> drop_record,
                       std::optional<std::size_t> drop_tempo, bool drop_inputs)
{
    Parent parent(setting);
    corvane::build::SharedCompileState shared;
    // The result is discarded and no module is built, so no child function is needed. What matters
    // is whether the core accepts a context with the chosen entries left out.
    corvane::build::core::compile_core(
        core, parent.builder, parent.context(core, setting, drop_record, drop_tempo, drop_inputs), shared);
}

} // namespace corvane_test
