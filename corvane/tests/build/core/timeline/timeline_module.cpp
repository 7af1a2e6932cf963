// The timeline core's test parent.

#include "corvane/tests/build/core/timeline/timeline_module.h"

#include "corvane/src/build/combine.h"
#include "corvane/src/build/core/compile_core.h"
#include "corvane/src/build/core/core_nodes.h"
#include "corvane/src/build/core_compile.h"
#include "corvane/src/document/asset/asset_registry.h"
#include "corvane/src/document/clip/core/any_clip_core.h"
#include "corvane/tests/build/core/timeline/reference_timeline.h"
#include "tarnel/src/hir/module.h"
#include "tarnel/src/ops/engine.h"

#include <gtest/gtest.h>

#include <unordered_map>
#include <utility>

namespace corvane_test
{

using namespace corvane::build::core::nodes;
using corvane::document::data_type::ChannelLayout;
using corvane::document::data_type::ChannelType;

namespace
{

// The parent's result types and the output types given to the core both come from this one
// constant, so they agree.
const ChannelType mono = ChannelType::audio(ChannelLayout::mono);

// Ids start at 10, clear of the parent's 1. Index 89 would give 99, the head function's id, so a
// setting must stay below 90 items.
tarnel::hir::FunctionId item_function(std::size_t index)
{
    return tarnel::hir::FunctionId(10 + index);
}

// pos × x, in seconds.
tarnel::hir::HirFunction scaled_position_head()
{
    HirBuilder builder("own_head", {f32_stream_ty()});
    const ExprId pos = builder.add_param(f32_stream_ty(), "pos");
    // The two keys and the tempo go unread, but they keep x in fifth place. With x = 0.001, pos =
    // -1000 gives -1 s, which is -48,000 samples at 48 kHz.
    builder.add_param(i64_stream_ty(), "trigger_key");
    builder.add_param(i64_stream_ty(), "instance_key");
    builder.add_param(f32_stream_ty(), "tempo");
    const ExprId x = builder.add_param(f32_stream_ty(), "x");
    const ExprId seconds = builder.let_in_body(
        f32_stream_ty(),
        element_wise<tarnel::ops::Mul>(builder, PrimitiveType::f32, Timing::stream, {pos, x}), "seconds");
    return std::move(builder).finish({seconds});
}

// Holds the builder and the parameter expressions while the core is compiled into it. The
// constructor declares the signature, compile() adds the core's body once, and named() then finds
// a value in that body. The builder is finished from outside, after which none of these may be
// used.
struct Parent
{
    explicit Parent(const TimelineSetting& setting)
        : builder("parent",
                  [&]
                  {
                      // Tail, stage, own head, then one result for each instance output. The
                      // expressions handed to finish() and the output kinds given to the runner
                      // must keep this order.
                      std::vector<Ty> results{f32_stream_ty(), i32_ty(), f32_stream_ty()};
                      for (std::size_t k = 0; k < setting.outputs; ++k)
                          results.push_back(corvane::build::channel_value_type(mono));
                      return results;
                  }())
    {
        distance = builder.add_param(f32_stream_ty(), "body_dist");
        trigger = builder.add_param(i64_stream_ty(), "trigger_key");
        key = builder.add_param(i64_stream_ty(), "instance_key");
        tempo = builder.add_param(f32_stream_ty(), "tempo");
    }

    corvane::build::CompiledCore compile(const corvane::document::clip::core::timeline::Timeline& core,
                                         const TimelineSetting& setting,
                                         std::optional<std::size_t> drop_record, bool drop_bpm,
                                         corvane::build::SharedCompileState& shared)
    {
        if (!drop_bpm)
            core_inputs.emplace(corvane::document::CoreInputId::checked("bpm"), tempo);
        std::unordered_map<corvane::document::InstanceId, ExprId> tempos;
        std::unordered_map<corvane::document::InstanceId, corvane::build::InstanceCall> instances;
        for (std::size_t i = 0; i < setting.items.size(); ++i)
        {
            const TimelineItem& item = setting.items[i];
            // The tempo is entered even for an item whose record is dropped, so that the record is
            // all that is missing then.
            tempos.emplace(item.instance, tempo);
            // An empty `drop_record` differs from every index and so drops nothing. The function
            // id comes from the item's index, which must be the index its fake child is defined
            // under.
            if (drop_record != i)
                instances.emplace(item.instance, corvane::build::InstanceCall{
                                                     item.head, false, std::vector<std::size_t>{0},
                                                     item.output_positions, item_function(i), item.instance});
        }
        const corvane::document::asset::AssetRegistry assets;
        // The literal 5 is what the fake children subtract their body distance from: at distance 0
        // a child gives 5. The literal 0.001 reaches the head function as x.
        corvane::build::CoreCompileContext context{setting.own_head,
                                                   {f32_literal(builder, 5.0f)},
                                                   std::vector<ChannelType>(setting.outputs, mono),
                                                   {f32_literal(builder, 0.001f)},
                                                   std::move(tempos),
                                                   core_inputs,
                                                   std::move(instances),
                                                   assets,
                                                   setting.clip,
                                                   distance,
                                                   trigger,
                                                   key,
                                                   tempo};
        // Both programs get the same context and builder, so any difference in the results comes
        // from the core's program alone.
        if (setting.reference_program)
            return reference_timeline_core(core, builder, std::move(context), shared);
        return corvane::build::core::compile_core(corvane::document::clip::core::AnyClipCore(core), builder,
                                                  std::move(context), shared);
    }

    // The variable bound under `name`, read.
    ExprId named(const std::string& name)
    {
        // Looks for an expression that reads the variable, so a variable that is bound but never
        // read is not found. The first match is returned, and unnamed variables never match.
        for (std::size_t e = 0; e < builder.exprs().size(); ++e)
            if (const auto* var = builder.exprs()[e].as<tarnel::hir::Var>();
                var != nullptr && builder.variables()[var->var.index()].name == name)
                return ExprId(static_cast<ExprId::rep>(e));
        // Fails the test without stopping it; expression 0 only lets the caller carry on.
        ADD_FAILURE() << "no variable " << name;
        return ExprId(0);
    }

    HirBuilder builder;
    ExprId distance;
    ExprId trigger;
    ExprId key;
    ExprId tempo;
    std::unordered_map<corvane::document::CoreInputId, ExprId> core_inputs;
};

} // namespace

TimelineModule compile_timeline(const corvane::document::clip::core::timeline::Timeline& core,
                                const TimelineSetting& setting)
{
    Parent parent(setting);
    corvane::build::SharedCompileState shared;
    // An engaged but empty list turns probes on. It has to be set before the core is compiled,
    // which fills it, and is read afterwards.
    if (setting.probes)
        shared.probes.emplace();
    corvane::build::CompiledCore compiled = parent.compile(core, setting, std::nullopt, false, shared);

    TimelineModule result;
    // These mirror the parent's result types one for one. In a run, index 1 is therefore the
    // stage's uniform, stream 2 the own head, and instance output k is stream 3 + k.
    result.outputs = {OutputKind{OutputKind::Kind::f32_stream, 1},
                      OutputKind{OutputKind::Kind::i32_uniform, 1},
                      OutputKind{OutputKind::Kind::f32_stream, 1}};
    for (std::size_t k = 0; k < setting.outputs; ++k)
        result.outputs.push_back(OutputKind{OutputKind::Kind::f32_stream, 1});
    if (shared.probes)
        result.probes = *shared.probes;
    // Names and clock values are copied out here because finish() below consumes the builder.
    for (const tarnel::hir::Memory& memory : parent.builder.memories())
        result.memories.push_back(memory.name);
    for (const tarnel::hir::Variable& variable : parent.builder.variables())
        if (variable.name)
            result.variables.push_back(*variable.name);
    // Without a clock the starts stay empty and the end 0; with several, the last one found would
    // be kept.
    for (const tarnel::hir::Expr& expr : parent.builder.exprs())
        if (const auto* apply = expr.as<tarnel::hir::Apply>())
            if (const auto* clock = apply->op.get_if<tarnel::ops::TimelineClock>())
            {
                result.clock_starts = clock->timeline->item_body_beats;
                result.clock_end = clock->end_beat;
            }

    // named() reads the builder's expressions, so the results are gathered before the builder is
    // moved from.
    std::vector<ExprId> results{compiled.tail, compiled.stage, parent.named("own_head_dur")};
    results.insert(results.end(), compiled.instance_outputs.begin(), compiled.instance_outputs.end());
    tarnel::hir::HirModule module;
    // All ids are declared before the first body is defined, since the parent, defined first,
    // refers to the item and head functions by id.
    module.declare_function(timeline_parent_function);
    module.declare_function(timeline_head_function);
    for (std::size_t i = 0; i < setting.items.size(); ++i)
        module.declare_function(item_function(i));
    module.define_function(timeline_parent_function, std::move(parent.builder).finish(std::move(results)));
    module.define_function(timeline_head_function, scaled_position_head());
    for (std::size_t i = 0; i < setting.items.size(); ++i)
        module.define_function(item_function(i), fake_child(setting.items[i].script));
    // The rate turns seconds into samples: a head of 0.5 s is 24,000. If compilation fails,
    // `module` stays empty while the other fields are still filled, so callers check it before
    // running.
    if (std::optional<CompiledModule> compiled_module = CompiledModule::compile_numbered(module, 48000.0f))
        result.module.emplace(std::move(*compiled_module));
    return result;
}

// Nothing is finished or run, and the compiled core is discarded: the expected stop comes inside
// parent.compile(). The shared state is left without probes.
void compile_timeline_only(const corvane::document::clip::core::timeline::Timeline& core,
                           const TimelineSetting& setting, std::optional<std::size_t> drop_record,
                           bool drop_bpm)
{
    Parent parent(setting);
    corvane::build::SharedCompileState shared;
    parent.compile(core, setting, drop_record, drop_bpm, shared);
}

} // namespace corvane_test
