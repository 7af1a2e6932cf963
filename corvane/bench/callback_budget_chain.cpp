// The callback budget's clip compiled: a notes clip of 16 sustained notes into the subtractive synthesiser,
// then filter, compressor and delay, every parameter a literal, lowered, optimised and compiled as a build's
// clip function is.

#include "corvane/bench/callback_budget_chain.h"

#include "corvane/src/ops/kinds.h"
#include "tarnel/src/compile/module_compiler.h"
#include "tarnel/src/hir/builder.h"
#include "tarnel/src/hir/lower/module.h"
#include "tarnel/src/mir/opt/pipeline.h"
#include "tarnel/src/program/program.h"

#include <memory>
#include <utility>
#include <vector>

namespace corvane_bench
{
namespace
{

namespace hir = tarnel::hir;
namespace ops = tarnel::ops;
using tarnel::data_type::ElementVec;
using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Timing;

constexpr std::uint64_t program_id = 1;

// Literal arguments in port order.
template <std::size_t N>
std::vector<hir::ExprId> literals(hir::HirBuilder& b, const std::array<float, N>& values)
{
    std::vector<hir::ExprId> ids;
    for (float value : values)
        ids.push_back(b.push_expr(hir::Literal{ElementVec::from_elements<float>({value})}));
    return ids;
}

hir::Ty f32_stream()
{
    return hir::Ty::scalar(PrimitiveType::f32, Timing::stream);
}

// The clip's function: its four host parameters in, its tail, stage and mono audio out.
hir::HirFunction clip_function()
{
    auto clip_notes = std::make_shared<std::vector<ops::ClipNote>>();
    for (std::size_t n = 0; n < budget_notes; ++n)
        clip_notes->push_back({0.0, 1.0e6, budget_pitch(n), budget_velocity, n + 1});
    const ops::NotesOperator notes_op{std::move(clip_notes), 0.0, 0.0, 1.0e6, 1.0e6};

    hir::HirBuilder b("clip",
                      {f32_stream(), hir::Ty::scalar(PrimitiveType::i32, Timing::uniform), f32_stream()});
    const hir::ExprId body = b.add_param(f32_stream(), "body_dist");
    b.add_param(hir::Ty::scalar(PrimitiveType::i64, Timing::stream), "trigger_key");
    const hir::ExprId instance =
        b.add_param(hir::Ty::scalar(PrimitiveType::i64, Timing::stream), "instance_key");
    const hir::ExprId tempo = b.add_param(f32_stream(), "tempo");

    const hir::Ty note_events = hir::Ty::structured_event(
        {hir::Atom{PrimitiveType::i32, std::nullopt}, hir::Atom{PrimitiveType::i64, std::nullopt},
         hir::Atom{PrimitiveType::f32, std::nullopt}, hir::Atom{PrimitiveType::f32, std::nullopt}});
    const std::vector<hir::ExprId> core = b.let_many(
        b.body_stmts(),
        {{f32_stream(), "tail_dist"},
         {hir::Ty::scalar(PrimitiveType::bool_, Timing::uniform), "active"},
         {note_events, "notes"},
         {hir::Ty::atom_type(hir::Atom{PrimitiveType::f32, 2}, Timing::uniform), "position"}},
        b.push_expr(hir::Apply{{body, tempo, instance}, ops::Operator(notes_op), hir::StateKey(1)}));

    auto device = [&](ops::Operator op, hir::ExprId input, std::vector<hir::ExprId> params, std::uint64_t key)
    {
        params.insert(params.begin(), input);
        return b.push_expr(hir::Apply{std::move(params), std::move(op), hir::StateKey(key)});
    };
    const hir::ExprId synth = b.let_in_body(
        f32_stream(),
        device(ops::Operator(ops::SubtractiveOperator{16}), core[2], literals(b, synth_params), 2),
        "subtractive");
    const hir::ExprId filtered = b.let_in_body(
        f32_stream(), device(ops::Operator(ops::Filter{false}), synth, literals(b, filter_params), 3),
        "filter");
    const std::vector<hir::ExprId> compressed = b.let_many(
        b.body_stmts(), {{f32_stream(), "compressor"}, {f32_stream(), "gain_reduction_db"}},
        device(ops::Operator(ops::Compressor{false}), filtered, literals(b, compressor_params), 4));
    const hir::ExprId delayed = b.let_in_body(
        f32_stream(), device(ops::Operator(ops::Delay{false}), compressed[0], literals(b, delay_params), 5),
        "delay");
    const hir::ExprId stage =
        b.let_in_body(hir::Ty::scalar(PrimitiveType::i32, Timing::uniform),
                      b.push_expr(hir::Cast{hir::Atom{PrimitiveType::i32, std::nullopt}, core[1]}), "stage");
    return std::move(b).finish({core[0], stage, delayed});
}

// The clip's program, lowered, optimised and compiled for blocks of the device buffer's size; a failure
// gives none.
std::shared_ptr<const tarnel::program::Program> clip_program(std::size_t frames, std::string& error)
{
    corvane::ops::install_engine_kinds();
    hir::HirModule module;
    module.declare_function(hir::FunctionId(1));
    module.define_function(hir::FunctionId(1), clip_function());
    auto lowered = hir::lower::lower_module(module);
    if (!lowered.ok())
    {
        error = "the clip did not lower";
        return nullptr;
    }
    tarnel::mir::opt::optimise_module(*lowered, tarnel::mir::opt::SimplifyOptions{});
    tarnel::compile::ModuleCompiler compiler;
    auto program = compiler.compile_module(*lowered, tarnel::compile::EngineSetting{frames, budget_rate}, {});
    if (!program.ok())
    {
        error = tarnel::compile::debug_text(program.error());
        return nullptr;
    }
    return std::make_shared<const tarnel::program::Program>(std::move(*program));
}

} // namespace

std::optional<BudgetVoice> budget_voice(std::size_t frames, std::string& error)
{
    std::shared_ptr<const tarnel::program::Program> program = clip_program(frames, error);
    if (!program)
        return std::nullopt;
    const tarnel::program::PipelineIndex pipeline = program->function_map.at(hir::FunctionId(1));
    BudgetVoice voice;
    voice.start = corvane::run::voice_commands::Start{
        tarnel::run::RunState::create(*program, program->pipeline(pipeline)),
        {},
        pipeline.value,
        1,
        program_id,
        std::make_unique<tarnel::run::RunError>()};
    voice.swap.program = corvane::run::RunnerProgram{std::move(program), {}};
    voice.swap.voice_tables = corvane::run::VoiceTables::with_random_keys();
    voice.swap.voice_tables.tempo = 120.0f;
    voice.swap.program_id = program_id;
    return voice;
}

} // namespace corvane_bench
