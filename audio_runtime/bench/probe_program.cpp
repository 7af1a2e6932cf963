// The probing clip compiled as a build's clip function is, and its resolver.

#include "audio_runtime/bench/probe_program.h"

#include "corvane/src/build/shared_compile_state.h"
#include "corvane/src/ops/kinds.h"
#include "corvane/src/run/live_build.h"
#include "tarnel/src/compile/module_compiler.h"
#include "tarnel/src/hir/builder.h"
#include "tarnel/src/hir/lower/module.h"
#include "tarnel/src/program/program.h"

#include <utility>

namespace audio_runtime_bench
{
namespace
{

namespace hir = tarnel::hir;
using tarnel::data_type::ElementVec;
using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Timing;

const corvane::document::ClipId probed_clip{
    base::Uuid({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})};

// A clip function that emits each probe value once per block under its probe's event id, its voice active
// throughout.
hir::HirFunction probing_clip()
{
    const hir::Ty f32_stream = hir::Ty::scalar(PrimitiveType::f32, Timing::stream);
    hir::HirBuilder b("clip", {f32_stream, hir::Ty::scalar(PrimitiveType::i32, Timing::uniform)});
    const hir::ExprId body = b.add_param(f32_stream, "body_dist");
    b.add_param(hir::Ty::scalar(PrimitiveType::i64, Timing::stream), "trigger_key");
    b.add_param(hir::Ty::scalar(PrimitiveType::i64, Timing::stream), "instance_key");
    b.add_param(f32_stream, "tempo");
    for (std::size_t i = 0; i < events_per_block; ++i)
    {
        const std::array<float, 2> value = probe_value(i);
        const hir::ExprId id = b.push_expr(
            hir::Literal{ElementVec::from_elements<std::int32_t>({corvane::build::probe_event_id(0, i)})});
        const hir::ExprId payload =
            b.push_expr(hir::Literal{ElementVec::from_elements<float>({value[0], value[1]})});
        b.push_stmt(hir::Stmt(hir::EmitEvent{id, payload, hir::Origin{}}));
    }
    const hir::ExprId stage = b.push_expr(hir::Literal{ElementVec::from_elements<std::int32_t>({2})});
    return std::move(b).finish({body, stage});
}

std::shared_ptr<const tarnel::program::Program> probing_program(std::string& error)
{
    corvane::ops::install_engine_kinds();
    hir::HirModule module;
    module.declare_function(hir::FunctionId(1));
    module.define_function(hir::FunctionId(1), probing_clip());
    auto lowered = hir::lower::lower_module(module);
    if (!lowered.ok())
    {
        error = "the clip did not lower";
        return nullptr;
    }
    tarnel::compile::ModuleCompiler compiler;
    auto program = compiler.compile_module(
        *lowered, tarnel::compile::EngineSetting{block_frames, static_cast<float>(block_rate)}, {});
    if (!program.ok())
    {
        error = tarnel::compile::debug_text(program.error());
        return nullptr;
    }
    return std::make_shared<const tarnel::program::Program>(std::move(*program));
}

// One playhead probe (kind 0) of the clip per event.
std::shared_ptr<const corvane::run::BuildResolver>
probe_resolver(std::shared_ptr<const tarnel::program::Program> program)
{
    auto resolver = std::make_shared<corvane::run::BuildResolver>();
    resolver->program = std::move(program);
    for (std::size_t i = 0; i < events_per_block; ++i)
        resolver->probes.push_back({0, probed_clip, 0, {}, {}, {}});
    resolver->instance_clips = corvane::run::new_instance_clips();
    return resolver;
}

} // namespace

std::uint32_t probe_event(std::size_t i)
{
    return static_cast<std::uint32_t>(corvane::build::probe_event_id(0, i));
}

std::optional<ProbingVoice> probing_voice(std::uint64_t generation, std::string& error)
{
    std::shared_ptr<const tarnel::program::Program> program = probing_program(error);
    if (!program)
        return std::nullopt;
    const tarnel::program::PipelineIndex pipeline = program->function_map.at(hir::FunctionId(1));
    ProbingVoice voice;
    voice.resolver = probe_resolver(program);
    voice.start = corvane::run::voice_commands::Start{
        tarnel::run::RunState::create(*program, program->pipeline(pipeline)),
        {},
        pipeline.value,
        1,
        generation,
        std::make_unique<tarnel::run::RunError>()};
    voice.swap.program = corvane::run::RunnerProgram{std::move(program), {}};
    voice.swap.voice_tables = corvane::run::VoiceTables::with_random_keys();
    voice.swap.program_id = generation;
    voice.swap.generation = generation;
    return voice;
}

std::shared_ptr<const corvane::run::BuildResolver> hand_resolver()
{
    auto program = std::make_shared<tarnel::program::Program>();
    tarnel::program::Pipeline stages;
    stages.stages.emplace_back(tarnel::program::Stage::EmitEvent{
        tarnel::program::StageOperand{tarnel::program::StageOperand::StreamConstant{0}}, std::nullopt, {}});
    program->pipelines.emplace_back(std::move(stages));
    return probe_resolver(std::move(program));
}

} // namespace audio_runtime_bench
