// Hand-made builds for the build-taking tests: each clip's function written with the HIR builder and lowered.
// Test thread.

#include "audio_runtime/tests/runtime/set_build_support.h"

#include "corvane/src/build/build.h"
#include "tarnel/src/compile/module_compiler.h"
#include "tarnel/src/hir/builder.h"
#include "tarnel/src/hir/lower/module.h"
#include "tarnel/src/program/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <utility>

namespace audio_runtime::testing
{
namespace
{

using tarnel::data_type::ElementVec;
using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Timing;
using tarnel::hir::ExprId;
using tarnel::hir::Ty;

// As the build names a clip's function: bytes 8 to 15 of the clip's id, big-endian.
tarnel::hir::FunctionId function_of(const ClipId& clip)
{
    // Each step shifts the bytes read so far up by eight bits and puts the next one below them, so
    // byte 8 ends highest and byte 15 lowest: six zero bytes followed by 1 and 2 give 0x0102,
    // which is 258.
    std::uint64_t id = 0;
    for (std::size_t i = 8; i < 16; ++i)
        id = id << 8 | clip.uuid.bytes()[i];
    return tarnel::hir::FunctionId(id);
}

ExprId literal(tarnel::hir::HirBuilder& b, ElementVec value)
{
    return b.push_expr(tarnel::hir::Literal{std::move(value)});
}

Ty f32_stream()
{
    return Ty::scalar(PrimitiveType::f32, Timing::stream);
}

Ty note_event()
{
    using tarnel::hir::Atom;
    return Ty::structured_event(
        {Atom{PrimitiveType::i32, std::nullopt}, Atom{PrimitiveType::i64, std::nullopt},
         Atom{PrimitiveType::f32, std::nullopt}, Atom{PrimitiveType::f32, std::nullopt}});
}

// The output types listed first and the values gathered at the end describe the same outputs, so
// they must agree in order and number: tail, active flag, then the event or the audio if there is
// one, then one stream per parameter output. A plan with audio and two parameter outputs has five
// of each.
tarnel::hir::HirFunction clip_function(const ClipPlan& plan)
{
    std::vector<Ty> outputs{f32_stream(), Ty::scalar(PrimitiveType::i32, Timing::uniform)};
    // A plan sets at most one of `stand_in` and `audio`: the types here ask for `stand_in` first,
    // while the values below ask for `audio` first.
    if (plan.stand_in)
        outputs.push_back(note_event());
    else if (plan.audio)
        outputs.push_back(f32_stream());
    for (std::size_t i = 0; i < plan.parameter_outputs.size(); ++i)
        outputs.push_back(f32_stream());
    tarnel::hir::HirBuilder b("clip", outputs);
    // Parameters are placed by the order of these calls. The four host inputs come first, so voice
    // param i is the function's parameter 4 + i. The ids of the later ones are dropped because
    // nothing in the body reads them, but they still hold their places.
    const ExprId body = b.add_param(f32_stream(), "body_dist");
    b.add_param(Ty::scalar(PrimitiveType::i64, Timing::stream), "trigger_key");
    b.add_param(Ty::scalar(PrimitiveType::i64, Timing::stream), "instance_key");
    b.add_param(f32_stream(), "tempo");
    for (std::uint64_t i = 0; i < plan.voice_params; ++i)
        b.add_param(Ty::scalar(PrimitiveType::f32, Timing::uniform), "param_" + std::to_string(i));
    // The latched value is bound in the body and never returned, so the outputs stay as they are
    // and the function merely gains a state. Its key 2 keeps it apart from the audio operator's
    // key 1.
    if (plan.latch)
        b.let_in_body(Ty::scalar(PrimitiveType::f32, Timing::uniform),
                      b.push_expr(tarnel::hir::Apply{{literal(b, ElementVec::zeroed(PrimitiveType::f32, 1))},
                                                     tarnel::ops::Operator(tarnel::ops::Latch{
                                                         std::nullopt, Timing::uniform, PrimitiveType::f32}),
                                                     tarnel::hir::StateKey(2)}),
                      "latch");
    std::vector<ExprId> values;
    if (plan.audio)
    {
        // The state key is the same in every plan, so two builds of a clip with different audio
        // operators still name the same state. The test that edits a sounding clip relies on this.
        const ExprId clip = b.push_expr(
            tarnel::hir::Apply{{body}, tarnel::ops::Operator(*plan.audio), tarnel::hir::StateKey(1)});
        // The operator's results are bound by position, and the four types must follow its ports.
        // `position` is bound with the rest but is not returned.
        std::vector<ExprId> ports = b.let_many(
            b.body_stmts(),
            {{f32_stream(), "tail"},
             {Ty::scalar(PrimitiveType::bool_, Timing::uniform), "active"},
             {f32_stream(), "output"},
             {Ty::atom_type(tarnel::hir::Atom{PrimitiveType::f32, 2}, Timing::uniform), "position"}},
            clip);
        // The active flag leaves the operator as a bool, while output 1 is declared as an i32,
        // hence the cast.
        values = {
            ports[0],
            b.push_expr(tarnel::hir::Cast{tarnel::hir::Atom{PrimitiveType::i32, std::nullopt}, ports[1]}),
            ports[2]};
    }
    else
    {
        // A literal is uniform, so the zero tail is lifted to a stream to match output 0. The
        // constant 1 already has the uniform timing of output 1.
        values = {b.push_expr(tarnel::hir::ToStream{literal(b, ElementVec::zeroed(PrimitiveType::f32, 1))}),
                  literal(b, ElementVec::from_elements<std::int32_t>({1}))};
        if (plan.stand_in)
            values.push_back(b.push_expr(tarnel::hir::EmptyEvent{note_event()}));
    }
    for (std::uint64_t parameter : plan.parameter_outputs)
        values.push_back(b.param_stream(tarnel::hir::ParamId(parameter)));
    return std::move(b).finish(std::move(values));
}

// A function whose entry block takes a parameter, which the module compiler refuses.
tarnel::mir::MirFunction broken_function()
{
    // The function declares one f32 stream output; the entry block's own parameter is given the
    // same type.
    tarnel::mir::MirFunction function(
        "broken",
        {tarnel::ops::PortType(tarnel::ops::AtomType{PrimitiveType::f32, std::nullopt, Timing::stream})});
    const tarnel::mir::ValueId value = function.new_value(
        tarnel::ops::PortType(tarnel::ops::AtomType{PrimitiveType::f32, std::nullopt, Timing::stream}));
    const tarnel::mir::BlockId entry = function.declare_block();
    function.entry = entry;
    EXPECT_TRUE(function
                    .define_block(entry, tarnel::mir::Block{{value},
                                                            {},
                                                            std::nullopt,
                                                            tarnel::mir::Terminator(tarnel::mir::Return{{}})})
                    .ok());
    return function;
}
} // namespace

// These three members are defined here because the header only declares `Build`, and a unique_ptr
// can destroy its object only where the type is complete.
TestBuild::TestBuild(std::unique_ptr<corvane::build::Build> build) : build_(std::move(build)) {}
TestBuild::TestBuild(TestBuild&&) noexcept = default;
TestBuild::~TestBuild() = default;

std::string compile_error_text(const tarnel::compile::ModuleCompileError& error)
{
    return tarnel::compile::debug_text(error);
}

std::size_t pipeline_count(const tarnel::program::Program& program)
{
    return program.pipelines.size();
}

TestBuild make_build(const std::vector<ClipPlan>& clips, const std::map<std::uint64_t, float>& parameters,
                     bool broken)
{
    auto build = std::make_unique<corvane::build::Build>();
    for (const auto& [id, value] : parameters)
        build->hir.parameters.emplace(tarnel::hir::ParamId(id), tarnel::data_type::Scalar::f32(value));
    for (const ClipPlan& plan : clips)
    {
        // The same id, computed from the clip, is used to declare the function, to define it and
        // to find it again through `clip_functions`.
        build->hir.declare_function(function_of(plan.clip));
        build->hir.define_function(function_of(plan.clip), clip_function(plan));
        build->clip_functions.emplace(plan.clip, function_of(plan.clip));
        // One zero default per voice param, so a plan with two of them gets {0, 0} and a plan with
        // none an empty list.
        build->input_defaults.emplace(
            plan.clip,
            std::vector<tarnel::data_type::Scalar>(plan.voice_params, tarnel::data_type::Scalar::f32(0.0f)));
    }
    build->tempo = 120.0f;
    auto lowered = tarnel::hir::lower::lower_module(build->hir);
    if (!lowered.ok())
    {
        // The function returns a value, so a fatal assertion cannot be used here. The failure is
        // recorded, and the caller gets a build whose module was never filled in.
        ADD_FAILURE() << lowered.error();
        return TestBuild(std::move(build));
    }
    build->module = std::move(*lowered);
    // Added after lowering and straight to the module, so that the lowering above succeeds and the
    // refusal is left to the module compiler.
    if (broken)
        build->module.functions.emplace(tarnel::mir::FunctionId(1),
                                        std::make_shared<const tarnel::mir::MirFunction>(broken_function()));
    return TestBuild(std::move(build));
}

} // namespace audio_runtime::testing
