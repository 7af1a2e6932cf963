/*
 * Turns a list of clip shapes into one HIR module, lowers and compiles it, and packs the result
 * into a `LiveBuild`. `compile` first indexes the shapes by clip, then has `clip_function` write
 * each function: parameters, latches, calls and at last the output values. A callee's declared
 * outputs and its caller's bindings both come from `output_type`, and definitions and calls both
 * name functions through `function_of`, so the two sides agree. The lowered module and the program
 * are moved into the build only after their last read.
 */
#include "corvane/tests/run/live_build_support.h"

#include "tarnel/src/compile/module_compiler.h"
#include "tarnel/src/hir/builder.h"
#include "tarnel/src/hir/lower/module.h"
#include "tarnel/src/program/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <utility>

namespace corvane::run::testing
{
namespace
{

using tarnel::data_type::ElementVec;
using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Timing;
using tarnel::hir::ExprId;
using tarnel::hir::FunctionId;
using tarnel::hir::Ty;

// As the build names a clip's function: bytes 8 to 15 of the clip's id, big-endian.
FunctionId function_of(const ClipId& clip)
{
    // Each step shifts by one byte before the next is or-ed in, so trailing bytes 1, 2 after zeros
    // give 1 * 256 + 2 = 258. Clips equal in these eight bytes would share one function id,
    // whatever their first eight hold.
    std::uint64_t id = 0;
    for (std::size_t i = 8; i < 16; ++i)
        id = id << 8 | clip.uuid.bytes()[i];
    return FunctionId(id);
}

Ty output_type(TestOutput output)
{
    switch (output)
    {
    case TestOutput::f32_stream:
        return Ty::scalar(PrimitiveType::f32, Timing::stream);
    case TestOutput::i32_uniform:
        return Ty::scalar(PrimitiveType::i32, Timing::uniform);
    // Leaves the switch for the structured type built below it; the scalar cases have returned by
    // then.
    case TestOutput::note_events:
        break;
    }
    using tarnel::hir::Atom;
    return Ty::structured_event(
        {Atom{PrimitiveType::i32, std::nullopt}, Atom{PrimitiveType::i64, std::nullopt},
         Atom{PrimitiveType::f32, std::nullopt}, Atom{PrimitiveType::f32, std::nullopt}});
}

ExprId literal(tarnel::hir::HirBuilder& b, PrimitiveType element)
{
    return b.push_expr(tarnel::hir::Literal{ElementVec::zeroed(element, 1)});
}

tarnel::hir::HirFunction clip_function(const TestClip& clip, const std::map<ClipId, const ClipShape*>& shapes)
{
    const ClipShape& shape = clip.shape;
    // The builder takes the output types up front, so the values given to `finish` must follow the
    // same order.
    std::vector<Ty> outputs;
    for (TestOutput output : shape.outputs)
        outputs.push_back(output_type(output));
    tarnel::hir::HirBuilder b("clip", outputs);
    // A braced list is evaluated left to right, so the parameters are added in the order written.
    // The ids are kept because each call passes them on.
    std::vector<ExprId> host{b.add_param(Ty::scalar(PrimitiveType::f32, Timing::stream), "body_dist"),
                             b.add_param(Ty::scalar(PrimitiveType::i64, Timing::stream), "trigger_key"),
                             b.add_param(Ty::scalar(PrimitiveType::i64, Timing::stream), "instance_key"),
                             b.add_param(Ty::scalar(PrimitiveType::f32, Timing::stream), "tempo")};
    for (std::size_t i = 0; i < shape.voice_params.size(); ++i)
        b.add_param(
            Ty::atom_type(tarnel::hir::Atom{shape.voice_params[i].element, shape.voice_params[i].width},
                          Timing::uniform),
            "param_" + std::to_string(i));
    // One counter serves latches and calls, so no two stateful expressions of a function share a
    // key: two latches and one call get 1, 2 and 3.
    std::uint64_t key = 1;
    for (PrimitiveType element : shape.latches)
        b.let_in_body(Ty::scalar(element, Timing::uniform),
                      b.push_expr(tarnel::hir::Apply{
                          {literal(b, element)},
                          tarnel::ops::Operator(tarnel::ops::Latch{std::nullopt, Timing::uniform, element}),
                          tarnel::hir::StateKey(key++)}),
                      "latch");
    // A callee receives the caller's four host inputs unchanged. Its shape is looked up with `at`,
    // which throws for a clip that isn't in the compiled list.
    for (const ClipId& callee : shape.calls)
    {
        std::vector<std::pair<Ty, std::optional<std::string>>> results;
        for (TestOutput output : shapes.at(callee)->outputs)
            results.emplace_back(output_type(output), std::nullopt);
        ExprId call = b.push_expr(
            tarnel::hir::Call{host, std::nullopt, {}, function_of(callee), tarnel::hir::StateKey(key++)});
        b.let_many(b.body_stmts(), std::move(results), call);
    }
    // One value per declared output, in the same order; each case must yield the type that
    // `output_type` gives for it.
    std::vector<ExprId> values;
    for (TestOutput output : shape.outputs)
        switch (output)
        {
        case TestOutput::f32_stream:
            values.push_back(b.push_expr(tarnel::hir::ToStream{literal(b, PrimitiveType::f32)}));
            break;
        case TestOutput::i32_uniform:
            values.push_back(literal(b, PrimitiveType::i32));
            break;
        case TestOutput::note_events:
            values.push_back(b.push_expr(tarnel::hir::EmptyEvent{output_type(output)}));
            break;
        }
    return std::move(b).finish(std::move(values));
}

} // namespace

// The special members are defined here because the header only forward-declares `ModuleCompiler`,
// and the `unique_ptr` needs the complete type to destroy it.
TestCompiler::TestCompiler() : compiler_(std::make_unique<tarnel::compile::ModuleCompiler>()) {}
TestCompiler::TestCompiler(TestCompiler&&) noexcept = default;
TestCompiler::~TestCompiler() = default;

LiveBuild TestCompiler::compile(const std::vector<TestClip>& clips, std::uint64_t program_id)
{
    // Filled before any function is written, so a clip may call one that comes later in the list.
    // The pointers refer into `clips`, which outlives the map.
    std::map<ClipId, const ClipShape*> shapes;
    for (const TestClip& clip : clips)
        shapes.emplace(clip.clip, &clip.shape);
    tarnel::hir::HirModule module;
    LiveBuild live;
    for (const TestClip& clip : clips)
    {
        module.declare_function(function_of(clip.clip));
        module.define_function(function_of(clip.clip), clip_function(clip, shapes));
        live.clip_functions.emplace(clip.clip, function_of(clip.clip));
    }
    // Set before the steps that can fail, so a build without a program still carries its id, tempo
    // and clip functions.
    live.program_id = program_id;
    live.tempo = 120.0f;
    auto lowered = tarnel::hir::lower::lower_module(module);
    if (!lowered.ok())
    {
        // `ADD_FAILURE` records the failure but doesn't leave the function, so the return must
        // follow before `*lowered` is read.
        ADD_FAILURE() << lowered.error();
        return live;
    }
    auto program = compiler_->compile_module(*lowered, tarnel::compile::EngineSetting{64, 48000.0f}, {});
    if (!program.ok())
    {
        ADD_FAILURE() << tarnel::compile::debug_text(program.error());
        return live;
    }
    // The move comes after `compile_module`, which still reads the lowered module.
    live.module = std::make_shared<const tarnel::mir::MirModule>(std::move(*lowered));
    // Copied out first, since the next line moves the whole program result away.
    live.function_pipelines.insert(program->function_map.begin(), program->function_map.end());
    live.program = std::make_shared<const tarnel::program::Program>(std::move(*program));
    return live;
}

} // namespace corvane::run::testing
