// The shared core pieces that need no run: head seconds rounded up to f32, instance and call-site keys,
// voice paths, stage nodes and the head of a core over its children.

#include "corvane/src/build/core/core_nodes.h"
#include "corvane/src/build/core/shared_pieces.h"
#include "corvane/tests/build/core/support/core_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

namespace build_core_shared_pieces_test
{

using namespace corvane::build::core;
using namespace corvane::build::core::nodes;
using corvane::build::HeadDuration;
using corvane::document::InstanceId;
using corvane::document::Source;

// The expected result is the smallest f32 that is not below the double. For 0.7 the nearest f32 is
// about 0.69999999, which is too small, so one step up gives about 0.70000005; for 0.1 the nearest
// already lies above and stays.
TEST(SecondsToF32, RoundsUpToTheNextF32OnlyWhenTheNearestLiesBelow)
{
    // It serves both as the expected value for inputs past the f32 range and as the direction in
    // which nextafter steps upward.
    const float inf = std::numeric_limits<float>::infinity();
    const float smallest = std::numeric_limits<float>::denorm_min();
    struct Case
    {
        double seconds;
        float expected;
    };
    const Case cases[] = {
        {2.0, 2.0f},                                // exact
        {0.25, 0.25f},                              // exact
        {0.0, 0.0f},                                // exact
        {0.7, std::nextafter(0.7f, inf)},           // nearest 0.69999999 lies below
        {0.1, 0.1f},                                // nearest 0.10000000149 lies above
        {1.0 + 1.0e-12, std::nextafter(1.0f, inf)}, // just above an exact value
        {1.0e-50, smallest},                        // a zero steps to the smallest subnormal
        {-0.7, -0.69999999f},                       // below zero the nearest -0.69999999 lies above
        {1.0e300, inf},                             // too large: infinity
        {std::numeric_limits<double>::infinity(), inf},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        const float rounded = seconds_to_f32(c.seconds);
        EXPECT_EQ(rounded, c.expected);
        // The comparison is made in double, where every f32 is exact. Narrowing `c.seconds`
        // instead would round it and could hide a result that lies slightly too low.
        EXPECT_GE(static_cast<double>(rounded), c.seconds);
    }
    // The table derives this value with nextafter; the literal pins the same step without relying
    // on that function.
    EXPECT_EQ(seconds_to_f32(0.7), 0.70000005f);
    // NaN is kept out of the table because both comparisons in the loop are false for it, even
    // when NaN is the right answer.
    EXPECT_TRUE(std::isnan(seconds_to_f32(std::numeric_limits<double>::quiet_NaN())));
}

// Two derivations from the same id are told apart: the fold XORs both halves, while the call-site
// key takes the low half alone. For halves 1 and 2 the fold is 3 and the key is 2.
TEST(InstanceKeys, FoldTheIdHalvesAndKeyCallsByTheLowHalfOrItsReplacement)
{
    struct Case
    {
        std::uint64_t high;
        std::uint64_t low;
        std::uint64_t key;
    };
    // In the second row the fold would be 0xfffffffffffffffe, but the key stays 1. In the third
    // the fold is 0x7fffffffffffffff, and the key comes back whole with its top bit set.
    const Case cases[] = {
        {0x0000000000000001ull, 0x0000000000000002ull, 0x0000000000000002ull},
        {0xffffffffffffffffull, 0x0000000000000001ull, 0x0000000000000001ull},
        {0x8123456789abcdefull, 0xfedcba9876543210ull, 0xfedcba9876543210ull},
        // Zero would mean no key.
        {0x1122334455667788ull, 0, 0x2545F4914F6CDD1Dull},
    };
    for (const Case& c : cases)
    {
        const InstanceId id = corvane_test::instance_with(c.high, c.low);
        // The fold has no replacement for a zero half: in the last row it is simply the high half,
        // although the key is replaced.
        EXPECT_EQ(folded_instance_id(id), c.high ^ c.low);
        EXPECT_EQ(call_site_key(id), c.key);
        const tarnel::hir::Origin path = loop_voice_path(id, 2);
        // This has to be an ASSERT, since the lines below read the first item of the path.
        ASSERT_EQ(path.size(), 1u);
        EXPECT_EQ(path[0].kind, loop_slot_origin_kind);
        // The path item carries all the bytes of the id and not a 64-bit key, so two ids that
        // share a low half or a fold still have different paths.
        EXPECT_EQ(path[0].identifier, id.uuid.bytes());
        EXPECT_EQ(path[0].index, 2u);
    }
}

// A head function under construction that answers each child's head from a table (a literal of the
// child's seconds, or a missing source) and keeps what it was finished with.
class FakeHeadFunction : public HeadMaxFunction
{
public:
    // What `finish` was given, along with what the builder looked like at that moment. The test's
    // optional stays empty if `finish` is not reached.
    struct Finished
    {
        ExprId value;
        bool bounded = false;
        double bound = 0.0;
        // The last variable bound in the function is "head_max"; the value is a child's literal.
        bool named_max = false;
        bool literal = false;
    };

    // `asked` and `finished` are held by reference because the fake is handed away in a unique_ptr
    // and the test reads the results afterwards. The caller's variables must outlive the fake.
    FakeHeadFunction(std::map<InstanceId, float> heads, std::optional<InstanceId> failing,
                     std::vector<InstanceId>& asked, std::optional<Finished>& finished)
        : builder_("head", {f32_stream_ty()}), heads_(std::move(heads)), failing_(failing), asked_(asked),
          finished_(finished)
    {
        position_ = builder_.add_param(f32_stream_ty(), "pos");
    }

    HirBuilder& builder() override { return builder_; }
    ExprId position() const override { return position_; }
    base::Result<ExprId, Source> head_for_instance(const InstanceId& child, ExprId position) override
    {
        // A child's head has to be asked for at this function's own position parameter; any other
        // expression fails the test here.
        EXPECT_EQ(position, position_);
        // The child is recorded before the failure check, so a failing child also appears in the
        // list.
        asked_.push_back(child);
        if (failing_ && child == *failing_)
            return base::fail(Source::input(corvane::document::ClipInputId{child.uuid}));
        // `at` throws for a child without seconds, so the table needs an entry for every child
        // that is asked and does not fail.
        return f32_literal(builder_, heads_.at(child));
    }
    HeadDuration finish(ExprId value, bool bounded, double bound) override
    {
        // The list may be empty when a single child's literal is passed straight through, so
        // emptiness is checked before `back()` is read.
        const auto& variables = builder_.variables();
        finished_ = Finished{value, bounded, bound, !variables.empty() && variables.back().name == "head_max",
                             builder_.exprs()[value.index()].as<tarnel::hir::Literal>() != nullptr};
        // Id 9 marks the head made here, while the children's heads carry id 5. The test can thus
        // tell the new function from one that was merely passed along. An unbounded result drops
        // the bound.
        if (bounded)
            return HeadDuration{HeadDuration::Bounded{bound, {}, tarnel::hir::FunctionId(9)}};
        return HeadDuration{HeadDuration::Unbounded{{}, tarnel::hir::FunctionId(9)}};
    }

private:
    HirBuilder builder_;
    ExprId position_;
    std::map<InstanceId, float> heads_;
    std::optional<InstanceId> failing_;
    std::vector<InstanceId>& asked_;
    std::optional<Finished>& finished_;
};

// Each n gives a different id, for example halves 0xa1 and 0xb1 for 1. For n below 16 the halves
// always XOR to 0x10, so these ids differ as whole values but not in their fold.
InstanceId child(std::uint64_t n)
{
    return corvane_test::instance_with(0xa0 + n, 0xb0 + n);
}

// The bound is ignored for an unbounded head, which has no place for one.
HeadDuration function_head(bool bounded, double bound)
{
    if (bounded)
        return HeadDuration{HeadDuration::Bounded{bound, {}, tarnel::hir::FunctionId(5)}};
    return HeadDuration{HeadDuration::Unbounded{{}, tarnel::hir::FunctionId(5)}};
}

TEST(HeadMaxNode, TakesTheLongestHeadAndMakesAFunctionOnlyWhenAChildHasOne)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const HeadDuration zero{HeadDuration::Zero{}};
    auto fixed = [](double s) { return HeadDuration{HeadDuration::Fixed{s}}; };
    struct Case
    {
        const char* name;
        std::vector<HeadDuration> heads;
        // Without a function: the head expected.
        std::optional<HeadDuration> constant;
        // With one: whether bounded, and the bound.
        bool bounded = false;
        double bound = 0.0;
    };
    // NaN is treated in two ways. Among constants the first head stays, so NaN then 2.0 gives NaN,
    // and 2.0 then NaN gives 2.0. A function's bound skips it, so NaN with a bound of 0.75 gives
    // 0.75.
    const Case cases[] = {
        {"no children", {}, zero},
        {"only zeros", {zero, zero}, zero},
        {"constants", {fixed(1.5), zero, fixed(4.25), fixed(3.0)}, fixed(4.25)},
        {"a NaN constant after a number", {fixed(2.0), fixed(nan)}, fixed(2.0)},
        {"a NaN constant first stays", {fixed(nan), fixed(2.0)}, fixed(nan)},
        {"a constant over a bounded child", {fixed(2.0), function_head(true, 1.0)}, std::nullopt, true, 2.0},
        {"a bounded child over a constant",
         {fixed(0.5), function_head(true, 1.25)},
         std::nullopt,
         true,
         1.25},
        {"bounds ignore NaN", {fixed(nan), function_head(true, 0.75)}, std::nullopt, true, 0.75},
        {"one bounded child", {function_head(true, 3.0)}, std::nullopt, true, 3.0},
        {"an unbounded child", {fixed(2.0), function_head(false, 0.0)}, std::nullopt, false, 2.0},
        {"a zero and a bounded child", {zero, function_head(true, 0.5)}, std::nullopt, true, 0.5},
    };
    // Each case gets its own tables, record and counter, so nothing asked or finished in one case
    // can satisfy the next.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<InstanceId> children;
        std::map<InstanceId, HeadDuration> lookup;
        std::map<InstanceId, float> seconds;
        for (std::size_t i = 0; i < c.heads.size(); ++i)
        {
            children.push_back(child(i));
            lookup.emplace(child(i), c.heads[i]);
            // These seconds (0.5, 1.0, 1.5 and so on) only feed the literals in the function and
            // are unrelated to the heads' bounds, so a bound cannot be taken from them by
            // accident.
            seconds.emplace(child(i), 0.5f * static_cast<float>(i + 1));
        }
        std::vector<InstanceId> asked;
        std::optional<FakeHeadFunction::Finished> finished;
        std::size_t functions_made = 0;
        base::Result<HeadDuration, Source> head = head_max_node(
            [&](const InstanceId& id) { return lookup.at(id); },
            [&]() -> std::unique_ptr<HeadMaxFunction>
            {
                ++functions_made;
                return std::make_unique<FakeHeadFunction>(seconds, std::nullopt, asked, finished);
            },
            children);
        ASSERT_TRUE(head.ok());
        if (c.constant)
        {
            // Constants alone must be settled without calling the factory at all, not by making a
            // function and dropping it.
            EXPECT_EQ(functions_made, 0u);
            const auto* fixed_head = std::get_if<HeadDuration::Fixed>(&c.constant->value);
            const auto* got = std::get_if<HeadDuration::Fixed>(&head->value);
            // NaN does not equal itself, so a NaN head is checked with isnan on both sides. For a
            // Zero head `fixed_head` is null and the plain comparison is used.
            if (fixed_head != nullptr && std::isnan(fixed_head->seconds))
            {
                EXPECT_TRUE(got != nullptr && std::isnan(got->seconds));
            }
            else
            {
                EXPECT_EQ(*head, *c.constant);
            }
            continue;
        }
        ASSERT_EQ(functions_made, 1u);
        // Once a function is made, every child is asked, constants and zeros included, in the
        // order given.
        EXPECT_EQ(asked, children);
        ASSERT_TRUE(finished);
        EXPECT_EQ(finished->bounded, c.bounded);
        // The bound reaches `finish` even when the head is unbounded: a fixed 2.0 beside an
        // unbounded child arrives as 2.0 with `bounded` false.
        EXPECT_EQ(finished->bound, c.bound);
        EXPECT_EQ(head->function(), tarnel::hir::FunctionId(9));
        // One child's value is handed on as it is; several are joined by one Max bound as "head_max".
        EXPECT_EQ(finished->named_max, children.size() > 1);
        EXPECT_EQ(finished->literal, children.size() == 1);
    }
}

TEST(HeadMaxNode, PassesAChildsMissingSourceOn)
{
    const std::vector<InstanceId> children = {child(0), child(1), child(2)};
    std::vector<InstanceId> asked;
    std::optional<FakeHeadFunction::Finished> finished;
    // Every child reports a bounded function head, so the function is certain to be made and the
    // failure must come from asking a child within it.
    base::Result<HeadDuration, Source> head = head_max_node(
        [&](const InstanceId&) { return function_head(true, 1.0); },
        [&]() -> std::unique_ptr<HeadMaxFunction>
        {
            // Child 1 has no seconds because its failure returns before the table is read.
            return std::make_unique<FakeHeadFunction>(
                std::map<InstanceId, float>{{child(0), 1.0f}, {child(2), 1.0f}}, child(1), asked, finished);
        },
        children);
    ASSERT_FALSE(head.ok());
    EXPECT_EQ(head.error(), Source::input(corvane::document::ClipInputId{child(1).uuid}));
    // The asking stops at the first failure, so child 2 is missing from the list, and the
    // half-built function is then not finished.
    EXPECT_EQ(asked, (std::vector<InstanceId>{child(0), child(1)}));
    EXPECT_FALSE(finished);
}

TEST(StageNodes, MaximumBindsOnlyOverSeveralStagesAndFlagsGiveTwoOrZero)
{
    HirBuilder builder("stages", {i32_ty(), i32_ty(), i32_ty(), i32_ty()});
    builder.add_param(f32_stream_ty(), "body_dist");
    builder.add_param(i64_stream_ty(), "trigger_key");
    builder.add_param(i64_stream_ty(), "instance_key");
    builder.add_param(f32_stream_ty(), "tempo");
    const ExprId alone = i32_literal(builder, 1);
    // The count is taken after the literal exists, so any growth could only come from the maximum
    // over a single stage.
    const std::size_t variables_before = builder.variables().size();
    EXPECT_EQ(max_stage_node(builder, {alone}, "single"), alone);
    EXPECT_EQ(builder.variables().size(), variables_before);
    // The largest stage stands in the middle, so a node that kept the first or the last one would
    // give 0 or 1 instead of 2.
    const ExprId max = max_stage_node(
        builder, {i32_literal(builder, 0), i32_literal(builder, 2), i32_literal(builder, 1)}, "core_stage");
    EXPECT_EQ(builder.variables().back().name, "core_stage");
    const ExprId on = flag_stage_node(builder, bool_literal(builder, true), "leaf_on");
    const ExprId off = flag_stage_node(builder, bool_literal(builder, false), "leaf_off");
    // The flag gets its own variable with the suffix `_flag`, and one more variable follows it,
    // which is why the name is looked for in the place before last.
    EXPECT_EQ(builder.variables()[builder.variables().size() - 2].name, "leaf_off_flag");
    // The cell is made with 2 and nothing in this test writes to it, so the finished flag is
    // expected to be true in the first block.
    const MemoryId lifecycle = builder.add_index_memory(2, "x_lifecycle");
    const ExprId finished = lifecycle_finished_node(builder, lifecycle, "x");
    EXPECT_EQ(builder.variables().back().name, "x_finished_v");
    // The flag is a bool while all four results of the function are i32, so it is cast before it
    // is returned; true becomes 1.
    const ExprId finished_i32 = builder.let_in_body(
        i32_ty(),
        builder.push_expr(tarnel::hir::Cast{tarnel::hir::Atom{PrimitiveType::i32, std::nullopt}, finished}),
        "finished_i32");

    tarnel::hir::HirModule module;
    module.declare_function(tarnel::hir::FunctionId(1));
    // `finish` consumes the builder, so the checks on variable names have to come before this. The
    // order of the values is the order of the uniforms read below.
    module.define_function(tarnel::hir::FunctionId(1),
                           std::move(builder).finish({max, on, off, finished_i32}));
    auto compiled = corvane_test::CompiledModule::compile(module, 48000.0f);
    ASSERT_TRUE(compiled);
    using corvane_test::OutputKind;
    const OutputKind i32{OutputKind::Kind::i32_uniform, 1};
    // A single block of 16 frames runs, so each uniform holds exactly one value.
    const corvane_test::CoreRun run =
        compiled->run(tarnel::hir::FunctionId(1), {i32, i32, i32, i32}, {16}, {});
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(run.uniforms[0], std::vector<std::int32_t>{2});
    EXPECT_EQ(run.uniforms[1], std::vector<std::int32_t>{2});
    EXPECT_EQ(run.uniforms[2], std::vector<std::int32_t>{0});
    EXPECT_EQ(run.uniforms[3], std::vector<std::int32_t>{1});
}

} // namespace build_core_shared_pieces_test
