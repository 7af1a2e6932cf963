// The loop benchmark's programs, built apart from their runs so that neither file compiles long.

#include "corvane/bench/loop_core_program.h"

#include "corvane/src/build/combine.h"
#include "corvane/src/build/core/audio/audio_compile.h"
#include "corvane/src/build/core/compile_core.h"
#include "corvane/src/build/core/core_nodes.h"
#include "corvane/src/build/core/loop/loop_compile.h"
#include "corvane/src/build/core/shared_pieces.h"
#include "corvane/src/build/core_compile.h"
#include "corvane/src/build/shared_compile_state.h"
#include "corvane/src/document/asset/asset_registry.h"
#include "corvane/src/document/clip/core/any_clip_core.h"
#include "corvane/src/ops/kinds.h"
#include "tarnel/src/compile/module_compiler.h"
#include "tarnel/src/hir/lower/module.h"
#include "tarnel/src/hir/module.h"
#include "tarnel/src/mir/opt/pipeline.h"
#include "tarnel/src/ops/engine.h"
#include "wobrix/src/core/audio.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <vector>

namespace loop_bench
{

namespace
{

namespace core = corvane::document::clip::core;
using namespace corvane::build::core::nodes;
using corvane::document::data_type::ChannelLayout;
using corvane::document::data_type::ChannelType;

const ChannelType stereo = ChannelType::audio(ChannelLayout::stereo);
// The loop's instance call and the direct calls both name this id as their callee, so both paths
// run the same compiled child. It has to be one of the ids that loop_program declares.
constexpr tarnel::hir::FunctionId child_function(2);

// Builds a fixed id from one byte: kind goes into byte 0, 1 into byte 15, and the rest stay zero.
// Two ids of the same tag type differ only if their kinds differ, as 0x5c and 0xc0 do for the two
// clips.
template <class Tag> Tag id_of(std::uint8_t kind)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = kind;
    bytes[15] = 1;
    return Tag{base::Uuid(bytes)};
}

// The child's audio core names this id and loop_program registers its entry under it, so the two
// uses have to stay the same.
const corvane::document::AssetId asset = id_of<corvane::document::AssetId>(0xa0);
const corvane::document::InstanceId child = id_of<corvane::document::InstanceId>(0x1e);
// This id goes both to the loop's compile context and to slot_keys in direct_calls, so the direct
// function takes its state keys from the same clip id as the loop.
const corvane::document::ClipId loop_clip = id_of<corvane::document::ClipId>(0x5c);

// The four parameters that all three functions take. Members are initialised in declaration order,
// and each initialiser adds a parameter to the builder, so the order of the fields is the
// parameter order. The argument list in direct_calls and the input list of the benchmark's run
// follow it: distance, trigger, key, tempo. Moving a field means changing both of those.
struct Params
{
    explicit Params(HirBuilder& builder)
        : distance(builder.add_param(f32_stream_ty(), "body_dist")),
          trigger(builder.add_param(i64_stream_ty(), "trigger_key")),
          key(builder.add_param(i64_stream_ty(), "instance_key")),
          tempo(builder.add_param(f32_stream_ty(), "tempo"))
    {
    }
    ExprId distance;
    ExprId trigger;
    ExprId key;
    ExprId tempo;
};

// Gives the compile context for either clip. An empty inputs map stands for the audio clip, which
// has no child: tempos, instances and channel types then stay empty. With an input present, the
// context also describes the one stereo child instance and its tempo.
corvane::build::CoreCompileContext
context_of(const Params& p, const std::unordered_map<corvane::document::CoreInputId, ExprId>& inputs,
           const corvane::document::asset::AssetRegistry& assets, const corvane::document::ClipId& clip)
{
    std::unordered_map<corvane::document::InstanceId, ExprId> tempos;
    std::unordered_map<corvane::document::InstanceId, corvane::build::InstanceCall> instances;
    if (!inputs.empty())
    {
        tempos.emplace(child, p.tempo);
        instances.emplace(child, corvane::build::InstanceCall{{}, false, {}, {0}, child_function, child});
    }
    return corvane::build::CoreCompileContext{{},
                                              {},
                                              inputs.empty() ? std::vector<ChannelType>{}
                                                             : std::vector<ChannelType>{stereo},
                                              {},
                                              std::move(tempos),
                                              inputs,
                                              std::move(instances),
                                              assets,
                                              clip,
                                              p.distance,
                                              p.trigger,
                                              p.key,
                                              p.tempo};
}

// Builds the child as a function of its own with three outputs: tail, stage and stereo audio.
// direct_calls binds the results of its calls with the same three types in the same order, so a
// change to this list has to be made there too.
tarnel::hir::HirFunction child_clip(const corvane::document::asset::AssetRegistry& assets)
{
    HirBuilder builder("child", {f32_stream_ty(), i32_ty(), corvane::build::channel_value_type(stereo)});
    const Params p(builder);
    const std::unordered_map<corvane::document::CoreInputId, ExprId> none;
    corvane::build::SharedCompileState shared;
    // The asset's registered duration and the length of the bound buffer come from child_frames as
    // well, so the clip's frame counts match the audio behind it.
    const auto frames = static_cast<std::int64_t>(child_frames);
    const core::audio::AudioCore audio{
        asset, {0, 0, frames, frames}, core::audio::LoadMode{core::audio::LoadMode::InMemory{}}};
    corvane::build::CompiledCore compiled = corvane::build::core::audio::compile_core(
        audio, builder, context_of(p, none, assets, id_of<corvane::document::ClipId>(0xc0)), shared);
    return std::move(builder).finish(
        {compiled.tail, compiled.stage,
         compiled.core_outputs.at(corvane::document::OutputId::checked("output"))});
}

tarnel::hir::HirFunction loop_clip_function(const corvane::document::asset::AssetRegistry& assets)
{
    HirBuilder builder("loop", {f32_stream_ty(), i32_ty(), corvane::build::channel_value_type(stereo)});
    const Params p(builder);
    std::unordered_map<corvane::document::CoreInputId, ExprId> inputs;
    // A condition that is true at every frame. The entry also makes the inputs map non-empty,
    // which is what makes context_of add the child instance.
    inputs.emplace(corvane::document::CoreInputId::checked("condition"),
                   builder.let_in_body(bool_stream_ty(),
                                       builder.push_expr(tarnel::hir::ToStream{bool_literal(builder, true)}),
                                       "condition"));
    corvane::build::SharedCompileState shared;
    corvane::build::CompiledCore compiled = corvane::build::core::compile_core(
        core::AnyClipCore(core::loop::LoopCore{child, core::loop::LoopMode::forever}), builder,
        context_of(p, inputs, assets, loop_clip), shared);
    // The audio is taken from the instance outputs, unlike in child_clip, which takes it from the
    // core's outputs. The loop has one child, so the front entry is its sound.
    return std::move(builder).finish({compiled.tail, compiled.stage, compiled.instance_outputs.front()});
}

// The calls the loop makes of its child in a steady block, made directly: the previous block's last voice
// over the whole block, then for each of the 32 voices a call from its start to the block's end, and for each
// voice after the first a call over the 16 frames before its start, its state reset first and its distance
// the tail of the voice before it; every output summed.
tarnel::hir::HirFunction direct_calls()
{
    const Ty audio = corvane::build::channel_value_type(stereo);
    HirBuilder builder("direct", {f32_stream_ty(), i32_ty(), audio});
    const Params p(builder);
    const ExprId silence =
        builder.let_in_body(audio, corvane::build::combine_node(stereo, builder), "silence");
    // The running mix of the block. It starts as silence, and each call below adds its audio to
    // it.
    const tarnel::hir::VarId sum = builder.declare_mutable("sum", audio);
    builder.push_stmt(Stmt(tarnel::hir::Let{silence, {sum}}));
    // Every voice of the block, the first too, takes over and plays with the distance from its take-over,
    // 0 there. The bench's distance is the same at every frame, so one copy serves every take-over.
    const ExprId distance_at_start =
        builder.let_in_body(f32_ty(),
                            builder.push_expr(tarnel::hir::ReduceAt{p.distance, i32_literal(builder, 0),
                                                                    f32_literal(builder, 0.0f)}),
                            "distance_at_start");
    const tarnel::ops::AtomType distance_port{PrimitiveType::f32, std::nullopt, Timing::stream};
    const tarnel::ops::AtomType offset_port{PrimitiveType::f32, std::nullopt, Timing::uniform};
    // Subtracts the value at frame 0 from the whole stream. The benchmark feeds -1 at every frame,
    // so this gives -1 - (-1) = 0 throughout.
    const ExprId from_take_over =
        builder.let_in_body(f32_stream_ty(),
                            builder.push_expr(tarnel::hir::Apply{
                                {p.distance, distance_at_start},
                                tarnel::ops::Operator(tarnel::ops::Sub{tarnel::ops::ElementWiseSignature{
                                    {distance_port, offset_port}, distance_port}}),
                                tarnel::hir::StateKey(0)}),
                            "from_take_over");
    const std::array<std::uint64_t, 3> keys = corvane::build::core::loop::slot_keys(loop_clip);
    // Voice v holds slot v % 3, but the last one holds the slot that neither of the next block's first two
    // voices holds, so that these three hold three slots, as in the loop; any voice's slot differs from the
    // one before's. A slot's state is never read again once a later voice resets it.
    static_assert(voices_per_block % 3 == 2);
    // Voices 0, 1, 2, 3 get slots 0, 1, 2, 0, and so on up to voice 30 in slot 0; voice 31 gets
    // slot 2 instead of 31 % 3 = 1. The remainder asserted above matters: with 31 voices, voice 29
    // and the last voice 30 would both get slot 2.
    const auto slot_of = [](std::size_t voice)
    { return static_cast<std::uint32_t>(voice + 1 == voices_per_block ? 2 : voice % 3); };
    const tarnel::ops::AtomType port{PrimitiveType::f32, 2, Timing::stream};
    // Outputs of the latest call emitted: tail, stage, audio. The next voice's lead-in and the
    // function's own results read them, so the order of the calls matters.
    std::vector<ExprId> last;
    // Emits one child call over length frames starting at from, then adds its audio to sum. It
    // runs while the function is being built, so each use leaves a separate call in the body.
    const auto call = [&](std::uint32_t slot, ExprId distance, std::size_t from, std::size_t length)
    {
        tarnel::hir::Call direct;
        direct.args = {distance, p.trigger, p.key, p.tempo};
        direct.segment = tarnel::hir::CallSegment{{f32_literal(builder, f32_max), std::nullopt, std::nullopt},
                                                  i32_literal(builder, static_cast<std::int32_t>(from)),
                                                  i32_literal(builder, static_cast<std::int32_t>(length))};
        direct.origin = corvane::build::core::loop_voice_path(child, slot);
        direct.callee = child_function;
        // Calls with the same slot key share one state. A voice's lead-in and its main call
        // therefore continue one playback, and the last voice's state carries over into the next
        // block.
        direct.shared_state = tarnel::hir::StateKey(keys[slot]);
        last = builder.let_many(builder.body_stmts(),
                                {{f32_stream_ty(), "tail"}, {i32_ty(), "stage"}, {audio, "out"}},
                                builder.push_expr(std::move(direct)));
        const ExprId added = builder.let_in_body(
            audio,
            builder.push_expr(tarnel::hir::Apply{{builder.push_expr(tarnel::hir::Var{sum}), last[2]},
                                                 tarnel::ops::Operator(tarnel::ops::Add{
                                                     tarnel::ops::ElementWiseSignature{{port, port}, port}}),
                                                 tarnel::hir::StateKey(0)}),
            "added");
        builder.push_stmt(Stmt(tarnel::hir::Assign{sum, added}));
    };
    // Has to come before the resets: it continues slot 2 as the previous block's voice 31 left it,
    // and voice 2 resets that slot further down.
    call(slot_of(voices_per_block - 1), p.distance, 0, block);
    // Voice 0 has no lead-in, so its reset stands here; later voices are reset inside the loop.
    builder.push_stmt(Stmt(tarnel::hir::ResetState{tarnel::hir::StateKey(keys[slot_of(0)])}));
    // Voice 1 starts at frame 16: it plays frames 0 to 15 as its lead-in, then 16 to 511. Voice 31
    // starts at 496 and plays 480 to 495, then 496 to 511. That makes 1 carried call, 32 main
    // calls and 31 lead-ins, 64 in all.
    for (std::size_t voice = 0; voice < voices_per_block; ++voice)
    {
        const std::size_t start = voice * child_frames;
        if (voice > 0)
        {
            builder.push_stmt(Stmt(tarnel::hir::ResetState{tarnel::hir::StateKey(keys[slot_of(voice)])}));
            // At this point last[0] is still the tail of the preceding voice's main call. The
            // reset comes before the lead-in and not between the two calls, so the main call goes
            // on from the state the lead-in leaves.
            call(slot_of(voice), last[0], start - child_frames, child_frames);
        }
        call(slot_of(voice), from_take_over, start, block - start);
    }
    // Tail and stage come from the last voice's main call; the audio is the sum over all calls.
    return std::move(builder).finish({last[0], last[1], builder.push_expr(tarnel::hir::Var{sum})});
}

} // namespace

tarnel::program::Program loop_program()
{
    corvane::document::asset::AudioAssetMeta meta;
    meta.sample_rate = static_cast<std::uint32_t>(rate);
    meta.channel_layout = ChannelLayout::stereo;
    meta.duration_frames = child_frames;
    corvane::document::asset::AssetRegistry assets;
    assets.insert(
        asset,
        corvane::document::asset::AssetEntry{
            *corvane::document::asset::BundlePath::from_text("assets/c.wav"), "c.wav", {}, {}, 0, meta});

    tarnel::hir::HirModule module;
    // All three ids are declared before any body is defined, because the loop and the direct
    // function refer to the child by id. The range has to cover loop_function, child_function and
    // direct_function.
    for (std::size_t f = 1; f <= 3; ++f)
        module.declare_function(tarnel::hir::FunctionId(f));
    module.define_function(loop_function, loop_clip_function(assets));
    module.define_function(child_function, child_clip(assets));
    module.define_function(direct_function, direct_calls());

    auto lowered = tarnel::hir::lower::lower_module(module);
    if (!lowered.ok())
    {
        std::fprintf(stderr, "the loop module does not lower\n");
        std::abort();
    }
    tarnel::mir::opt::optimise_module(*lowered, tarnel::mir::opt::SimplifyOptions{});
    auto buffer = std::make_shared<wobrix::core::AudioBuffer>(2, child_frames);
    // Channel 0 holds 0.01 to 0.16 and channel 1 holds 0.02 to 0.17. No sample is 0, so the
    // benchmark can take a 0 in its output as a sign that the child stopped.
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t k = 0; k < child_frames; ++k)
            buffer->channel_mut(c)[k] = static_cast<float>(k + 1 + c) / 100.0f;
    tarnel::compile::BoundResources resources;
    // Scans the optimised module, the same one that is compiled below, and binds the one buffer to
    // each audio operator's asset use. Block entries can be empty and are skipped; emplace leaves
    // a use that is already bound as it is.
    for (const auto& [id, function] : lowered->functions)
        for (const std::optional<tarnel::mir::Block>& b : function->blocks)
            if (b)
                for (const tarnel::mir::Instruction& instruction : b->instructions)
                    if (const auto* audio = instruction.as<tarnel::mir::Apply>())
                        if (const auto* op = audio->op.get_if<tarnel::ops::AudioOperator>())
                            resources.emplace(tarnel::ops::asset_use(*op), buffer);
    // Installed before the compiler runs, since the module contains audio operators that play on
    // the engine's own processor.
    corvane::ops::install_engine_kinds();
    tarnel::compile::ModuleCompiler compiler;
    auto program = compiler.compile_module(*lowered, tarnel::compile::EngineSetting{block, rate}, resources);
    if (!program.ok())
    {
        std::fprintf(stderr, "the loop module does not compile\n");
        std::abort();
    }
    return std::move(*program);
}

} // namespace loop_bench
