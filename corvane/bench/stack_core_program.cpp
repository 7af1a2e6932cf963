// The stack benchmark's program, built apart from its run so that neither file compiles long.

#include "corvane/bench/stack_core_program.h"

#include "corvane/src/build/combine.h"
#include "corvane/src/build/core/audio/audio_compile.h"
#include "corvane/src/build/core/compile_core.h"
#include "corvane/src/build/core/core_nodes.h"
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

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <vector>

namespace stack_bench
{

namespace
{

namespace core = corvane::document::clip::core;
using namespace corvane::build::core::nodes;
using corvane::document::data_type::ChannelLayout;
using corvane::document::data_type::ChannelType;

// Builds one module in which a stack clip calls 64 audio clips, and compiles it to a program for
// the engine. Each layer's asset id is derived from its index, so the registry entry made in
// stack_program and the audio core made in audio_clip meet without being passed around. The stack
// is built first, then the layer functions, and the module is lowered, optimised, searched for
// audio operators to bind buffers to, and compiled. That order matters, since the buffers are
// keyed by what the optimised code holds. A failed lowering or compilation prints a line to stderr
// and aborts.
const ChannelType stereo = ChannelType::audio(ChannelLayout::stereo);

// The kind byte keeps ids of different uses apart when their index is the same. The index sits in
// the last two bytes with one added to the low byte: index 0 ends in 00 01 and index 63 in 00 40.
// Ids of one kind stay distinct up to index 65535, because the low byte wraps without a carry (255
// ends in 00 00, 256 in 01 01).
template <class Tag> Tag id_of(std::uint8_t kind, std::size_t index)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = kind;
    bytes[14] = static_cast<std::uint8_t>(index >> 8);
    bytes[15] = static_cast<std::uint8_t>(index + 1);
    return Tag{base::Uuid(bytes)};
}

// The four stream parameters that the stack function and the layer functions both begin with.
struct Params
{
    // Members are initialised in the order of their declaration, so that order also fixes the
    // parameter order of the function. Reordering the fields below would reorder the parameters of
    // all 65 functions.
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

// Builds the function of one layer: an audio core that reads asset `index`, with no inputs enabled
// and no instances of its own. It declares the same three results as the stack function, in the
// order tail, stage, stereo output.
tarnel::hir::HirFunction audio_clip(std::size_t index, const corvane::document::asset::AssetRegistry& assets)
{
    HirBuilder builder("layer", {f32_stream_ty(), i32_ty(), corvane::build::channel_value_type(stereo)});
    const Params p(builder);
    const std::unordered_map<corvane::document::CoreInputId, ExprId> none;
    corvane::build::SharedCompileState shared;
    // The id must be made with the same kind and index as the registry entry in stack_program, or
    // the core would name an asset that is not there. Both lengths are the whole buffer of 16384
    // frames.
    const core::audio::AudioCore audio{
        id_of<corvane::document::AssetId>(0xa0, index),
        {0, 0, static_cast<std::int64_t>(layer_frames), static_cast<std::int64_t>(layer_frames)},
        core::audio::LoadMode{core::audio::LoadMode::InMemory{}}};
    corvane::build::CompiledCore compiled = corvane::build::core::audio::compile_core(
        audio, builder,
        corvane::build::CoreCompileContext{{},
                                           {},
                                           {},
                                           {},
                                           {},
                                           none,
                                           {},
                                           assets,
                                           id_of<corvane::document::ClipId>(0xc0, index),
                                           p.distance,
                                           p.trigger,
                                           p.key,
                                           p.tempo},
        shared);
    // Finishing consumes the builder, so the compiled expressions are of use only up to here. The
    // lookup with at() throws if the core gives no output of this name.
    return std::move(builder).finish(
        {compiled.tail, compiled.stage,
         compiled.core_outputs.at(corvane::document::OutputId::checked("output"))});
}

} // namespace

// The samples form a ramp that repeats every 1000 frames. A seed shifts it by 7 frames and the
// second channel runs one frame ahead: frame 0 of channel 1 with seed 1 is (0 + 7 + 1) / 1000 =
// 0.008. Seeds 0 to 999 all give different shifts, as 7 and 1000 share no factor.
std::shared_ptr<const wobrix::core::AudioBuffer> layer_buffer(std::size_t frames, std::size_t seed)
{
    auto buffer = std::make_shared<wobrix::core::AudioBuffer>(2, frames);
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t k = 0; k < frames; ++k)
            buffer->channel_mut(c)[k] = static_cast<float>((k + seed * 7 + c) % 1000) / 1000.0f;
    return buffer;
}

// The stack clip (function 1) over the layer clips (functions 2 …), compiled with every layer's buffer bound.
tarnel::program::Program stack_program()
{
    // One registry serves the stack and every layer, so it is filled before either is compiled.
    corvane::document::asset::AssetRegistry assets;
    for (std::size_t i = 0; i < layers; ++i)
    {
        corvane::document::asset::AudioAssetMeta meta;
        meta.sample_rate = static_cast<std::uint32_t>(rate);
        meta.channel_layout = ChannelLayout::stereo;
        meta.duration_frames = layer_frames;
        // The entries differ in their id alone; path, name and metadata are the same for all
        // layers.
        assets.insert(
            id_of<corvane::document::AssetId>(0xa0, i),
            corvane::document::asset::AssetEntry{
                *corvane::document::asset::BundlePath::from_text("assets/l.wav"), "l.wav", {}, {}, 0, meta});
    }

    HirBuilder builder("stack", {f32_stream_ty(), i32_ty(), corvane::build::channel_value_type(stereo)});
    const Params p(builder);
    core::stack::StackCore stack;
    std::unordered_map<corvane::document::CoreInputId, ExprId> enabled;
    std::unordered_map<corvane::document::InstanceId, ExprId> tempos;
    std::unordered_map<corvane::document::InstanceId, corvane::build::InstanceCall> instances;
    // One constant true stream, bound once in the body and shared as the enabled input of every
    // layer.
    const ExprId on = builder.let_in_body(
        bool_stream_ty(), builder.push_expr(tarnel::hir::ToStream{bool_literal(builder, true)}), "on");
    // The instance id is the key that ties a layer together: its place in the stack, its enabled
    // input, its tempo and its call all use it. Layer i calls function 2 + i, so layer 0 calls
    // function 2 and layer 63 calls function 65.
    for (std::size_t i = 0; i < layers; ++i)
    {
        const auto instance = id_of<corvane::document::InstanceId>(0x1e, i);
        stack.layers.push_back(instance);
        enabled.emplace(core::stack::StackCore::layer_input_id(instance), on);
        tempos.emplace(instance, p.tempo);
        instances.emplace(instance, corvane::build::InstanceCall{
                                        {}, false, {}, {i}, tarnel::hir::FunctionId(2 + i), instance});
    }
    corvane::build::SharedCompileState shared;
    // The tempo and instance maps are moved into the context and must not be read after this call;
    // the loop above is the last place to add to them.
    corvane::build::CompiledCore compiled = corvane::build::core::compile_core(
        core::AnyClipCore(stack), builder,
        corvane::build::CoreCompileContext{{},
                                           {},
                                           std::vector<ChannelType>(layers, stereo),
                                           {},
                                           std::move(tempos),
                                           enabled,
                                           std::move(instances),
                                           assets,
                                           id_of<corvane::document::ClipId>(0x5c, 0),
                                           p.distance,
                                           p.trigger,
                                           p.key,
                                           p.tempo},
        shared);
    // The mix of the layers, as the clip's mixer sums the instance outputs routed to one channel.
    const tarnel::ops::AtomType port{PrimitiveType::f32, 2, Timing::stream};
    // The signature lists one stereo stream port per layer, so its length must equal the number of
    // instance outputs. A change of `layers` reaches both.
    const ExprId mix =
        builder.let_in_body(corvane::build::channel_value_type(stereo),
                            builder.push_expr(tarnel::hir::Apply{
                                compiled.instance_outputs,
                                tarnel::ops::Operator(tarnel::ops::Add{tarnel::ops::ElementWiseSignature{
                                    std::vector<tarnel::ops::AtomType>(layers, port), port}}),
                                tarnel::hir::StateKey(0)}),
                            "mix");

    // Function 1 refers to functions 2 to 65 and is defined before them, so all 65 ids are
    // declared up front.
    tarnel::hir::HirModule module;
    for (std::size_t f = 1; f <= layers + 1; ++f)
        module.declare_function(tarnel::hir::FunctionId(f));
    module.define_function(tarnel::hir::FunctionId(1),
                           std::move(builder).finish({compiled.tail, compiled.stage, mix}));
    for (std::size_t i = 0; i < layers; ++i)
        module.define_function(tarnel::hir::FunctionId(2 + i), audio_clip(i, assets));

    auto lowered = tarnel::hir::lower::lower_module(module);
    if (!lowered.ok())
    {
        std::fprintf(stderr, "the stack module does not lower\n");
        std::abort();
    }
    // Runs in place and before the search below, so that the operators found are those the
    // compiler will meet.
    tarnel::mir::opt::optimise_module(*lowered, tarnel::mir::opt::SimplifyOptions{});
    tarnel::compile::BoundResources resources;
    std::size_t seed = 0;
    // Walks the instructions for audio operators and binds a fresh buffer under each one's asset
    // use. Block slots may be empty and are skipped. The running seed gives the layers different
    // samples.
    for (const auto& [id, function] : lowered->functions)
        for (const std::optional<tarnel::mir::Block>& b : function->blocks)
            if (b)
                for (const tarnel::mir::Instruction& instruction : b->instructions)
                    if (const auto* apply = instruction.as<tarnel::mir::Apply>())
                        if (const auto* audio = apply->op.get_if<tarnel::ops::AudioOperator>())
                            resources.emplace(tarnel::ops::asset_use(*audio),
                                              layer_buffer(layer_frames, seed++));
    corvane::ops::install_engine_kinds();
    tarnel::compile::ModuleCompiler compiler;
    // The block size and rate are fixed into the program here, so a run has to use the same ones.
    auto program = compiler.compile_module(*lowered, tarnel::compile::EngineSetting{block, rate}, resources);
    if (!program.ok())
    {
        std::fprintf(stderr, "the stack module does not compile\n");
        std::abort();
    }
    return std::move(*program);
}

} // namespace stack_bench
