// The values a device's parameters feed its operator, by their nodes: each parameter's own value as a literal
// or a live parameter with its kept index, the order of a sum's terms, and the walk's end at a source
// without a value.

#include "corvane/src/build/clip_compiler.h"
#include "corvane/src/build/node_ops.h"
#include "corvane/src/build/param_registry.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/mixer/device/device.h"
#include "corvane/src/document/document.h"
#include "corvane/tests/build/support/clip_context.h"
#include "corvane/tests/build/support/document_fixture.h"
#include "corvane/tests/build/support/param_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace build_device_params_test
{

using namespace corvane::document;
using clip::mixer::device::Device;
using clip::mixer::device::DeviceKind;
using corvane::build::ParamRegistry;
using corvane::build::device::ParamNode;
using corvane_test::ClipContextHarness;
using corvane_test::DocumentFixture;
using corvane_test::id_with;
using tarnel::data_type::Scalar;
using tarnel::hir::ExprId;
using tarnel::hir::HirBuilder;

using namespace corvane_test::param_walk;

// Searches the whole variable table, not only the variables bound in the body. A variable without
// a name compares unequal to every text, so it adds nothing.
std::size_t count_named(const HirBuilder& builder, std::string_view name)
{
    std::size_t count = 0;
    for (const tarnel::hir::Variable& variable : builder.variables())
        count += variable.name == name ? 1 : 0;
    return count;
}

// The parameter a value reads when it is a "slot_" binding of one.
std::optional<corvane::build::ParamId> read_param(HirBuilder& builder, ExprId value)
{
    // An ExprId is an index into the builder's expressions. A fixed parameter is a literal rather
    // than a Var, so it ends here with no parameter.
    const auto* var = builder.exprs()[value.index()].as<tarnel::hir::Var>();
    if (var == nullptr)
        return std::nullopt;
    // A Var names only its variable, so the value behind it has to be found through the Let that
    // binds it. Only a Let of exactly one variable counts.
    for (const tarnel::hir::Stmt& stmt : builder.body_stmts())
        if (const auto* let = stmt.as<tarnel::hir::Let>();
            let != nullptr && let->vars.size() == 1 && let->vars[0] == var->var)
        {
            // A live parameter is bound as ToStream over Param. Any other shape under the Let
            // gives nullopt, which the callers take as a failure.
            const auto* stream = builder.exprs()[let->value.index()].as<tarnel::hir::ToStream>();
            if (stream == nullptr)
                return std::nullopt;
            const auto* param = builder.exprs()[stream->value.index()].as<tarnel::hir::Param>();
            return param ? std::optional(param->param) : std::nullopt;
        }
    return std::nullopt;
}

// The operator application a let-bound value was bound from.
const tarnel::hir::Apply* bound_apply(HirBuilder& builder, ExprId value)
{
    // Follows a Var to its single-variable Let, as read_param does, and gives null when the bound
    // value is not an Apply. The result points at a node the builder holds, so the harness has to
    // outlive it.
    const auto* var = builder.exprs()[value.index()].as<tarnel::hir::Var>();
    if (var == nullptr)
        return nullptr;
    for (const tarnel::hir::Stmt& stmt : builder.body_stmts())
        if (const auto* let = stmt.as<tarnel::hir::Let>();
            let != nullptr && let->vars.size() == 1 && let->vars[0] == var->var)
            return builder.exprs()[let->value.index()].as<tarnel::hir::Apply>();
    return nullptr;
}

// Walks each device kind twice. With `fixed` each parameter has to be a literal; without it, a
// read of a registered parameter whose starting value is the device's own.
TEST(ModulationMappings, UnmodulatedParametersAreTheirOwnValueUnclamped)
{
    const Document document = DocumentFixture().clip(a, corvane_test::stack_core()).document();
    for (const DeviceKind kind : clip::mixer::device::all_device_kinds)
        for (const bool fixed : {true, false})
        {
            SCOPED_TRACE(testing::Message() << name(kind) << (fixed ? ", fixed" : ", live"));
            const Device device(kind);
            ClipContextHarness harness(document, a, fixed);
            const Walk got = walk(harness, device);
            ASSERT_TRUE(got.outcome.ok());
            HirBuilder& builder = harness.context().builder;
            const auto keys = Device::param_keys(kind);
            // Stops the test on a mismatch, because the loop below indexes the walk's parameters
            // by key position.
            ASSERT_EQ(got.params.size(), keys.size());
            // With no modulation there is nothing that could leave the range, so no variable named
            // "clamped" may appear in the builder.
            EXPECT_EQ(count_named(builder, "clamped"), 0u);
            // Only live parameters are recorded by path; a fixed walk leaves this map empty.
            EXPECT_EQ(got.device_params.size(), fixed ? 0u : keys.size());
            for (std::size_t i = 0; i < keys.size(); ++i)
            {
                SCOPED_TRACE(keys[i]);
                const DeviceParamId key = DeviceParamId::checked(keys[i]);
                EXPECT_EQ(got.params[i].key, key);
                const float value = device.current_operator_value(key)->as_f32();
                if (fixed)
                {
                    EXPECT_EQ(corvane::build::nodes::single_literal<float>(builder, got.params[i].node),
                              value);
                    // A literal has no parameter index, so the lookups below apply to the live
                    // walk alone.
                    continue;
                }
                const auto param = read_param(builder, got.params[i].node);
                ASSERT_TRUE(param.has_value());
                EXPECT_EQ(got.device_params.at(DeviceParamPath{channel, step, key}), *param);
                const auto& live = harness.context().live_parameters;
                // Counting to exactly one catches a parameter that was never listed, one listed
                // twice and one paired with the wrong starting value.
                EXPECT_EQ(std::count(live.begin(), live.end(), std::pair{*param, Scalar::f32(value)}), 1);
            }
        }
}

// Indices are handed out in order of first request, for each pair of clip and target. The calls
// give 0, 1, 0, 2, 1: the repeated request for clip a uses up no index, so clip b gets 2 and not
// 3.
TEST(ModulationMappings, LiveParametersKeepTheIndexTheirClipAndTargetFirstGot)
{
    const ClipId b = id_with<ClipId>(0xb, 0xb);
    const StepId other = id_with<StepId>(0x57, 2);
    const Document document =
        DocumentFixture().clip(a, corvane_test::stack_core()).clip(b, corvane_test::stack_core()).document();
    // Shared by the harnesses that index_of makes and drops, so it is the one thing that carries
    // indices from one walk to the next.
    ParamRegistry registry;
    const Device gain(DeviceKind::gain);
    auto index_of = [&](const ClipId& clip, const StepId& at)
    {
        ClipContextHarness harness(document, clip, false, &registry);
        const Walk got = walk(harness, gain, at);
        // An EXPECT and not an ASSERT, since gtest's ASSERT macros return without a value and this
        // lambda returns one. The at(0) below still throws on an empty walk.
        EXPECT_EQ(got.params.size(), 1u);
        return read_param(harness.context().builder, got.params.at(0).node).value().value;
    };
    EXPECT_EQ(index_of(a, step), 0u);
    EXPECT_EQ(index_of(a, other), 1u);
    EXPECT_EQ(index_of(a, step), 0u);
    EXPECT_EQ(index_of(b, step), 2u);
    EXPECT_EQ(index_of(a, other), 1u);
}

// The sources are listed as in3 then in2, against the order in which the inputs are added, so
// terms sorted by input would show up as swapped.
TEST(ModulationMappings, ASumLeadsWithTheBaseTargetThenTheSourcesInOrder)
{
    const InputPath target = target_of("mix");
    DocumentFixture f;
    f.clip(a, corvane_test::stack_core())
        .input(a, in1, corvane_test::decimal_input(50.0f, 0.0f, 100.0f))
        .input(a, in2, corvane_test::decimal_input(0.0f, 0.0f, 1.0f))
        .input(a, in3, corvane_test::decimal_input(0.0f, 0.0f, 1.0f))
        .base(a, target, Source::input(in1))
        .modulation(a, target, Source::input(in3), 30.0f)
        .modulation(a, target, Source::input(in2), 40.0f);
    const Document document = f.document();
    ClipContextHarness harness(document, a, true);
    const Walk got = walk(harness, Device(DeviceKind::delay));
    ASSERT_TRUE(got.outcome.ok());
    HirBuilder& builder = harness.context().builder;
    // "mix" is the last parameter of the delay walk, hence back(). Its value is unwrapped from the
    // outside in: the clamp first, then the sum as the clamp's first argument.
    const tarnel::hir::Apply* clamp = bound_apply(builder, got.params.back().node);
    ASSERT_NE(clamp, nullptr);
    const tarnel::hir::Apply* sum = bound_apply(builder, clamp->args.at(0));
    ASSERT_NE(sum, nullptr);
    // One base operand and two scaled sources: 1 + 2 = 3 terms.
    ASSERT_EQ(sum->args.size(), 3u);
    const tarnel::hir::Variable& first =
        builder.variables()[builder.exprs()[sum->args[0].index()].as<tarnel::hir::Var>()->var.index()];
    EXPECT_EQ(first.name, "delay_mix_operand");
    for (std::size_t term = 1; term < 3; ++term)
    {
        const tarnel::hir::Apply* scaled = bound_apply(builder, sum->args[term]);
        ASSERT_NE(scaled, nullptr);
        // The first argument of each scaled term is the source's modulation value. Term 1 has to
        // be in3 and term 2 in2, the order of listing.
        EXPECT_EQ(scaled->args.at(0),
                  harness.context().modulation_values.at(Source::input(term == 1 ? in3 : in2)));
    }
}

// The count of parameters yielded equals the position of the broken key. The delay's keys begin
// with "delay", "feedback" and "mix", so the cases expect 0, 1 and 2 parameters before the error.
TEST(ModulationMappings, ASourceWithoutAValueEndsTheWalkAfterTheParametersBefore)
{
    const Source missing = Source::input(id_with<ClipInputId>(0x17, 0xdead));
    struct Case
    {
        const char* name;
        const char* key;
        bool base;
        std::size_t yielded;
    };
    for (const Case& test : {Case{"a listed source", "feedback", false, 1}, Case{"a base", "mix", true, 2},
                             Case{"a base of the first key", "delay", true, 0}})
    {
        SCOPED_TRACE(test.name);
        DocumentFixture f;
        f.clip(a, corvane_test::stack_core());
        Document document = f.document();
        // The document is edited after the fixture has made it, so the connection can name an
        // input the clip never had. The index operator creates the entry if the target has none.
        auto& entry = document.clips.at(a).connections.modulations[target_of(test.key)];
        if (test.base)
            entry.base = missing;
        else
            entry.sources.push_back({missing, {clip::modulation::ModulationMapping::Number{1.0f}}});
        ParamRegistry registry;
        // The walk has to be live, because a fixed one would record no device parameters for the
        // last check to count.
        ClipContextHarness harness(document, a, false, &registry);
        const Walk got = walk(harness, Device(DeviceKind::delay));
        ASSERT_FALSE(got.outcome.ok());
        EXPECT_EQ(got.outcome.error(), DocumentIssue{DocumentIssue::DanglingSource{missing}});
        ASSERT_EQ(got.params.size(), test.yielded);
        const auto keys = Device::param_keys(DeviceKind::delay);
        // What was yielded before the stop has to be the leading keys in their usual order, with
        // none skipped.
        for (std::size_t i = 0; i < test.yielded; ++i)
            EXPECT_EQ(got.params[i].key.view(), keys[i]);
        // A listed source is looked up after its parameter's own value is declared.
        EXPECT_EQ(got.device_params.size(), test.base ? test.yielded : test.yielded + 1);
    }
}

} // namespace build_device_params_test
