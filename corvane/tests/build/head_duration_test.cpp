// Head functions: their name and parameters, the finished head; a child's fixed head rounded up to f32; a
// child's head function called, run on the machine, with the key, tempo and inputs the parent hands it; the
// values each instance needs made once; the parent tempo of a timeline and of other cores; the modulator
// replicas against the clip's own modulators; the static ranges and flags of core inputs; and a missing
// source passed up with nothing kept.

#include "corvane/src/build/function_ids.h"
#include "corvane/src/build/head_duration.h"
#include "corvane/src/build/input_binding.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/core/choice/choice_core.h"
#include "corvane/src/document/document.h"
#include "corvane/tests/build/support/clip_context.h"
#include "corvane/tests/build/support/document_fixture.h"
#include "corvane/tests/build/support/head_run.h"
#include "tarnel/src/hir/builder.h"
#include "tarnel/tests/support/block_sizes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace build_head_duration_test
{

using namespace corvane::document;
using corvane::build::FlagState;
using corvane::build::HeadDuration;
using corvane::build::HeadDurationState;
using corvane::build::HeadEntry;
using corvane::build::HeadFunction;
using corvane::build::HeadTable;
using corvane::build::ValueRangeResult;
using corvane_test::ChildReport;
using corvane_test::ClipRunSetting;
using corvane_test::DocumentFixture;
using corvane_test::id_with;
using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Scalar;

const ClipId parent = id_with<ClipId>(0xa, 0xa);
const ClipId child = id_with<ClipId>(0xc, 0xc);
const InstanceId played = id_with<InstanceId>(0x1157, 1);
// Added to the parent ahead of `speed`, so that `speed` sits at position 1. A head function that
// numbered inputs by first use would report 0 instead.
const ClipInputId unused = id_with<ClipInputId>(0x51, 1);
const ClipInputId speed = id_with<ClipInputId>(0x51, 2);
const ClipInputId child_x = id_with<ClipInputId>(0xc1, 1);
const ClipInputId child_n = id_with<ClipInputId>(0xc1, 2);
// An id shared by the head entries and the fake child function. Tests that run a module have to
// define a function under it first.
const tarnel::hir::FunctionId child_function(77);

// Ids that differ only in `n`. The tests add some of them to the clip and leave others, such as 9,
// out to act as gone modulators.
ModulatorId modulator(std::uint64_t n)
{
    return id_with<ModulatorId>(0x30d, n);
}

// The target of a value the parent hands to one input of the child, told apart from a core input
// by holding both the instance and the child's input id.
InputPath instance_input(const InstanceId& instance, const ClipInputId& input)
{
    return InputPath{InputPath::InstanceInput{instance, input}};
}
// The target for the tempo handed to one instance. A modulation here changes what the child
// receives, not the parent's own tempo.
InputPath instance_tempo(const InstanceId& instance)
{
    return InputPath{InputPath::InstanceContext{instance, clip::context::ContextKind::tempo}};
}
// Goes through checked(), so the text has to be a valid core input id. Whether the core declares
// that id is a separate matter.
InputPath core(const std::string& id)
{
    return InputPath{InputPath::CoreInput{CoreInputId::checked(id)}};
}

// The parent stack plays the child through `instance`. The parent's inputs are an unused one and "speed"
// (0..10); the child's x (0..1) and n (0..100). The parent hands x = 0.25 + 0.5 speed, n = 7 and its own
// tempo plus 20 speed, all normalised.
DocumentFixture handing_parent(const InstanceId& instance)
{
    // Worked for speed = 5, which is 0.5 once normalised over 0..10: x = 0.25 + 0.5 * 0.5 = 0.5,
    // and a tempo of 120 becomes 120 + 20 * 0.5 = 130.
    DocumentFixture f;
    f.clip(child, corvane_test::stack_core())
        .input(child, child_x, corvane_test::decimal_input(0.0f, 0.0f, 1.0f))
        .input(child, child_n, corvane_test::integer_input(0, 0, 100));
    f.clip(parent, corvane_test::stack_core(), "Parent")
        .instance(parent, instance, child)
        .input(parent, unused, corvane_test::decimal_input(0.0f, 0.0f, 1.0f))
        .input(parent, speed, corvane_test::decimal_input(0.0f, 0.0f, 10.0f))
        .instance_value(parent, instance, child_x, ScalarValue::decimal(0.25f))
        .modulation(parent, instance_input(instance, child_x), Source::input(speed), 0.5f)
        .instance_value(parent, instance, child_n, ScalarValue::integer(7))
        .modulation(parent, instance_tempo(instance), Source::input(speed), 20.0f);
    // Returned as a fixture and not as a document, so a test can add further connections before it
    // asks for the document.
    return f;
}

// A table with the child as its only entry. The parent's own head is not in it, as that is what
// the tests build.
HeadTable child_heads(HeadDuration head)
{
    return HeadTable{{child, HeadEntry{std::move(head), false}}};
}

// Counts the call nodes created, whether or not a statement uses them, so even a call left behind
// by an abandoned build would be seen.
std::size_t count_calls(tarnel::hir::HirBuilder& builder)
{
    std::size_t count = 0;
    for (const tarnel::hir::Expr& expr : builder.exprs())
        count += expr.as<tarnel::hir::Call>() != nullptr ? 1 : 0;
    return count;
}

// The name is derived from the clip's name and has to hold up without one: "Drum Loop" gives
// "drum_loop_head_duration", while no name and " - ", which has no letters or digits, both give
// the bare suffix.
TEST(HeadFunction, NameParametersAndTheFinishedHead)
{
    struct NameCase
    {
        std::optional<std::string> clip_name;
        std::string function_name;
    };
    const std::vector<NameCase> cases = {
        {"Drum Loop", "drum_loop_head_duration"}, {std::nullopt, "head_duration"}, {" - ", "head_duration"}};
    for (const NameCase& test : cases)
    {
        SCOPED_TRACE(test.function_name);
        const Document document =
            DocumentFixture().clip(parent, corvane_test::stack_core(), test.clip_name).document();
        const HeadTable heads;
        HeadDurationState state(document.clips.at(parent), parent, document, heads, document.assets);
        // The state holds no function until one is finished; creating a HeadFunction alone must
        // not change this.
        EXPECT_EQ(state.pending_function, nullptr);
        HeadFunction function = state.new_head_function();
        std::vector<std::string> names;
        // Parameters are variable ids, so the names come from the variable table. An unnamed
        // parameter becomes an empty text and fails the comparison instead of being skipped.
        for (tarnel::hir::VarId param : function.builder().params())
            names.push_back(function.builder().variables()[param.index()].name.value_or(""));
        EXPECT_EQ(names, (std::vector<std::string>{"pos", "trigger_key", "instance_key", "tempo"}));
        // Taken before finish, which consumes the function through the move; the builder is not
        // used after that.
        const tarnel::hir::ExprId pos = function.pos();
        // The flag selects the form of the result: true gives Bounded with the 1.5 as its bound,
        // false gives Unbounded, where the number is not kept. The input list is empty because no
        // input was read.
        const HeadDuration bounded = std::move(function).finish(pos, true, 1.5);
        EXPECT_EQ(bounded,
                  (HeadDuration{HeadDuration::Bounded{1.5, {}, corvane::build::head_function_id(parent)}}));
        ASSERT_NE(state.pending_function, nullptr);
        EXPECT_EQ(state.pending_function->name, test.function_name);
        EXPECT_EQ(state.pending_function->outputs.size(), 1u);

        // A second finished function replaces the first.
        HeadFunction second = state.new_head_function();
        // Returns the tempo where the first returned the position, so the stored body shows which
        // function was kept. Both have the same id, since it is made from the clip's id.
        const tarnel::hir::ExprId tempo = second.tempo();
        EXPECT_EQ(std::move(second).finish(tempo, false, 0.0),
                  (HeadDuration{HeadDuration::Unbounded{{}, corvane::build::head_function_id(parent)}}));
        ASSERT_NE(state.pending_function, nullptr);
        EXPECT_EQ(state.pending_function->body.values, std::vector<tarnel::hir::ExprId>{tempo});
    }
}

// The value of a literal of one f32.
float literal_value(tarnel::hir::HirBuilder& builder, tarnel::hir::ExprId id)
{
    // For fixed heads, where the result has to be one literal and not a call or a variable.
    const auto* literal = builder.exprs()[id.index()].as<tarnel::hir::Literal>();
    if (literal == nullptr || literal->value.size() != 1)
    {
        // ASSERT macros cannot be used in a function that returns a float. The NaN makes the
        // caller's comparisons fail too, so a wrong node cannot pass by chance.
        ADD_FAILURE() << "not a single literal";
        return std::numeric_limits<float>::quiet_NaN();
    }
    return literal->value.elements<float>()[0];
}

// A fixed head in double seconds has to become an f32 that is never shorter. For example, 0.7 is
// nearest to an f32 of about 0.69999999, which is too small, so the next one up, about 0.70000005,
// is expected.
TEST(HeadFunctionForInstance, ConstantChildHeadsBecomeTheLeastF32NotBelowThem)
{
    const Document document = handing_parent(played).document();
    std::mt19937_64 random(11);
    // Picked for the edges: 0.25 and 0.0 are exact in f32, 1e-50 lies below the smallest positive
    // f32 and must still not become 0, and 3.0e38 is close to the largest one.
    std::vector<double> seconds = {0.7, 0.25, 1e-50, 3.0e38, 0.1, 1.0 / 3.0, 0.0};
    for (int i = 0; i < 300; ++i)
        seconds.push_back(std::ldexp(std::uniform_real_distribution<double>(0.5, 1.0)(random),
                                     std::uniform_int_distribution<int>(-140, 20)(random)));
    for (double s : seconds)
    {
        SCOPED_TRACE(testing::Message() << std::hexfloat << s);
        const HeadTable heads = child_heads(HeadDuration{HeadDuration::Fixed{s}});
        HeadDurationState state(document.clips.at(parent), parent, document, heads, document.assets);
        HeadFunction function = state.new_head_function();
        const auto value = corvane::build::head_function_for_instance(function, played, function.pos());
        ASSERT_TRUE(value.ok());
        const float f = literal_value(function.builder(), *value);
        // Together with the next check this pins a single result: the value is not below the
        // seconds, and the f32 just under it is.
        EXPECT_GE(double(f), s);
        EXPECT_LT(double(std::nextafter(f, -std::numeric_limits<float>::infinity())), s);
        // A double that survives the trip through f32 needs no rounding and has to come back
        // unchanged; 0.25 stays 0.25.
        if (double(float(s)) == s)
        {
            EXPECT_EQ(double(f), s);
        }
        // The instance has an input modulated by `speed`, but a fixed head calls no child
        // function, so the parent may not ask for any of its inputs.
        EXPECT_EQ(function.inputs().size(), 0u);
    }
    // Confirms the worked number: the f32 after 0.7f is 0.70000005f, compared by bits.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(0.70000005f),
              std::bit_cast<std::uint32_t>(std::nextafter(0.7f, 1.0f)));

    // A Zero head holds no seconds, yet it has to give a literal 0 like a fixed head of 0.0 and
    // not a call.
    const HeadTable zero = child_heads(HeadDuration{HeadDuration::Zero{}});
    HeadDurationState state(document.clips.at(parent), parent, document, zero, document.assets);
    HeadFunction function = state.new_head_function();
    const auto value = corvane::build::head_function_for_instance(function, played, function.pos());
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(literal_value(function.builder(), *value), 0.0f);
}

// Works out independently the instance key the child should get: the parent's key times a
// constant, plus the two halves of the uuid xored together. With a parent key of 0 the result is
// the xor alone.
std::int64_t child_key(std::int64_t parent_key, const InstanceId& instance)
{
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    for (int i = 0; i < 8; ++i)
    {
        // Joins the bytes with the first as the most significant: bytes 0 to 7 form `high` and
        // bytes 8 to 15 form `low`. The shift binds tighter than the or.
        high = high << 8 | instance.uuid.bytes()[i];
        low = low << 8 | instance.uuid.bytes()[8 + i];
    }
    // The product is taken unsigned so that it wraps modulo 2^64; as a signed product the overflow
    // would be undefined.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(parent_key) * 0x9E3779B97F4A7C15ull +
                                     (high ^ low));
}

// Checks each argument by running the parent's head with a fake child that reports one of them at
// a time, for three instance ids.
TEST(HeadFunctionForInstance, TheChildIsCalledWithWhatTheParentHandsIt)
{
    // The ids set the top bit of a half, fill a half with ones and use both 32-bit parts of a
    // half, so a key cut to 32 bits or wrongly sign-extended would come out different.
    const std::vector<InstanceId> instances = {
        id_with<InstanceId>(0x8000000000000001ull, 2),
        id_with<InstanceId>(0xffffffffffffffffull, 0x0123456789abcdefull),
        id_with<InstanceId>(0, 0x0000000100000002ull)};
    struct ReportCase
    {
        const char* name;
        ChildReport report;
        // Used only when the report is an input. It counts in the child function's own order, so 0
        // is n and 1 is x.
        std::size_t input;
    };
    const std::vector<ReportCase> reports = {{"pos", ChildReport::pos, 0},
                                             {"trigger key", ChildReport::trigger_key, 0},
                                             {"instance key", ChildReport::instance_key, 0},
                                             {"tempo", ChildReport::tempo, 0},
                                             {"n", ChildReport::input, 0},
                                             {"x", ChildReport::input, 1}};
    ClipRunSetting setting;
    // 16 frames in 2 blocks give 32 values, so the position also has to carry on correctly from
    // one block to the next.
    setting.block_frames = 16;
    setting.blocks = 2;
    setting.body_dist = 100.0f;
    setting.trigger_key = 9;
    setting.instance_key = 0x123456789abcdefll;
    setting.tempo = 120.0f;
    // One value, because the finished head takes `speed` alone; the parent's unused input is not
    // passed.
    setting.inputs = {Scalar::f32(5.0f)};
    for (const InstanceId& instance : instances)
    {
        SCOPED_TRACE(instance.to_string());
        const Document document = handing_parent(instance).document(3);
        // The child takes n, then x.
        const HeadTable heads = child_heads(HeadDuration{HeadDuration::Bounded{2.0, {1, 0}, child_function}});
        for (const ReportCase& test : reports)
        {
            SCOPED_TRACE(test.name);
            // Made anew for each report, since finishing uses up the function and the module is
            // built from the state's pending one.
            HeadDurationState state(document.clips.at(parent), parent, document, heads, document.assets);
            HeadFunction function = state.new_head_function();
            const auto seconds =
                corvane::build::head_function_for_instance(function, instance, function.pos());
            ASSERT_TRUE(seconds.ok());
            // Speed is read for x and for the tempo, and is one parameter.
            EXPECT_EQ(function.builder().params().size(), 5u);
            // The list holds positions in the parent's input order. `speed` is at 1, after the
            // unused input, and appears once although two targets read it.
            EXPECT_EQ(function.inputs(), std::vector<std::uint64_t>{1});
            const HeadDuration head = std::move(function).finish(*seconds, false, 0.0);
            // Has to follow finish, which is what puts the function into the state.
            tarnel::hir::HirModule module = corvane_test::head_module(state, head);
            // Stays 0 for reports that do not concern a key.
            std::int64_t expected_key = 0;
            if (test.report == ChildReport::trigger_key)
                expected_key = setting.trigger_key;
            if (test.report == ChildReport::instance_key)
                expected_key = child_key(setting.instance_key, instance);
            // Defines the id that the parent's call refers to, so it has to come before the run.
            // The types follow the call's order: i32 for n, then f32 for x.
            corvane_test::add_fake_child_head(module, child_function,
                                              {PrimitiveType::i32, PrimitiveType::f32}, test.report,
                                              expected_key, test.input);
            std::vector<float> expected;
            for (std::size_t k = 0; k < 32; ++k)
                switch (test.report)
                {
                case ChildReport::pos:
                    // The run starts 100 frames before the body, so the first block counts from
                    // -100 and the last value is 31 - 100 = -69.
                    expected.push_back(float(k) - 100.0f);
                    break;
                case ChildReport::trigger_key:
                case ChildReport::instance_key:
                    // An f32 cannot hold every 64-bit key exactly, so the fake is given the
                    // expected key and the run has to give 0, instead of the key itself being
                    // returned.
                    expected.push_back(0.0f);
                    break;
                case ChildReport::tempo:
                    // The setting's 120 plus 20 times the normalised speed: 5 of 0..10 is 0.5,
                    // which adds 10.
                    expected.push_back(130.0f);
                    break;
                case ChildReport::input:
                    // n is the stored 7, handed on without modulation; x is 0.25 + 0.5 * 0.5 =
                    // 0.5.
                    expected.push_back(test.input == 0 ? 7.0f : 0.5f);
                    break;
                }
            EXPECT_EQ(corvane_test::run_value(module, setting), expected);
        }
    }
}

// A core may ask for the same instance more than once. The values that depend only on the instance
// are then kept and used again, while the position belongs to the single call.
TEST(HeadFunctionForInstance, TwoCallsForOneInstanceMakeItsTempoAndInputsOnce)
{
    const Document document = handing_parent(played).document();
    const HeadTable heads = child_heads(HeadDuration{HeadDuration::Unbounded{{0, 1}, child_function}});
    HeadDurationState state(document.clips.at(parent), parent, document, heads, document.assets);
    HeadFunction function = state.new_head_function();
    ASSERT_TRUE(corvane::build::head_function_for_instance(function, played, function.pos()).ok());
    // Taken between the two calls, so the difference at the end is what the second call alone
    // adds.
    const std::size_t variables = function.builder().variables().size();
    // Passes the tempo as the position, simply to have a first argument that differs from the
    // first call's.
    ASSERT_TRUE(corvane::build::head_function_for_instance(function, played, function.tempo()).ok());
    // Collected after both calls are built, so no node is added while these pointers into the
    // expressions are held.
    std::vector<const tarnel::hir::Call*> calls;
    for (const tarnel::hir::Expr& expr : function.builder().exprs())
        if (const auto* call = expr.as<tarnel::hir::Call>())
            calls.push_back(call);
    ASSERT_EQ(calls.size(), 2u);
    // Position, trigger key, instance key and tempo, then the two inputs: 4 + 2 = 6.
    ASSERT_EQ(calls[0]->args.size(), 6u);
    ASSERT_EQ(calls[1]->args.size(), 6u);
    // The tempo and the two inputs are the same values; the position differs and the key is derived again.
    for (std::size_t arg = 3; arg < 6; ++arg)
        EXPECT_EQ(calls[0]->args[arg], calls[1]->args[arg]) << "argument " << arg;
    EXPECT_NE(calls[0]->args[0], calls[1]->args[0]);
    // The second call binds only its four key nodes and "child_head_seconds".
    EXPECT_EQ(function.builder().variables().size() - variables, 5u);
    // The four standing parameters and `speed`. The second call reads `speed` again through the
    // kept values and adds no parameter.
    EXPECT_EQ(function.builder().params().size(), 5u);
    EXPECT_EQ(function.inputs(), std::vector<std::uint64_t>{1});
}

// A timeline passes its own "bpm" and ignores the tempo parameter; a stack passes the parameter.
// Either way the child gets it within 20..999, so 5000 becomes 999 and 5 becomes 20.
TEST(HeadFunctionForInstance, TheParentTempoIsATimelinesBpmOrTheTempoParameter)
{
    struct TempoCase
    {
        const char* name;
        bool timeline;
        // Set only in the timeline cases, the only ones that read it.
        std::optional<float> bpm;
        float tempo;
        float handed;
    };
    const std::vector<TempoCase> cases = {
        {"stack at 150", false, std::nullopt, 150.0f, 150.0f},
        {"stack at 5000, clamped", false, std::nullopt, 5000.0f, 999.0f},
        {"stack at 5, clamped", false, std::nullopt, 5.0f, 20.0f},
        {"timeline at 5000 bpm", true, 5000.0f, 150.0f, 999.0f},
        {"timeline at 60 bpm", true, 60.0f, 150.0f, 60.0f},
        {"timeline at 10 bpm", true, 10.0f, 150.0f, 20.0f},
    };
    for (const TempoCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        DocumentFixture f;
        f.clip(child, corvane_test::stack_core());
        if (test.timeline)
            f.clip(parent, clip::core::AnyClipCore(*clip::core::timeline::Timeline::create({0})))
                .core_value(parent, "bpm", ScalarValue::decimal(*test.bpm));
        else
            f.clip(parent, corvane_test::stack_core());
        f.instance(parent, played, child);
        const Document document = f.document();
        // The child's head takes no inputs, so the call carries only the four standing arguments
        // and the tempo is all that varies.
        const HeadTable heads = child_heads(HeadDuration{HeadDuration::Unbounded{{}, child_function}});
        HeadDurationState state(document.clips.at(parent), parent, document, heads, document.assets);
        HeadFunction function = state.new_head_function();
        const auto seconds = corvane::build::head_function_for_instance(function, played, function.pos());
        ASSERT_TRUE(seconds.ok());
        const HeadDuration head = std::move(function).finish(*seconds, false, 0.0);
        tarnel::hir::HirModule module = corvane_test::head_module(state, head);
        corvane_test::add_fake_child_head(module, child_function, {}, ChildReport::tempo);
        ClipRunSetting setting;
        setting.block_frames = 8;
        setting.blocks = 1;
        setting.tempo = test.tempo;
        // One block of 8 frames, with the same tempo expected in each of them.
        EXPECT_EQ(corvane_test::run_value(module, setting), std::vector<float>(8, test.handed));
    }
}

// A head function cannot use values compiled for the clip, so it builds each modulator again. Both
// versions are run on equal settings and have to agree exactly, for LFOs and random modulators,
// each bipolar and unipolar.
TEST(HeadFunctionSources, ReplicasGiveTheClipsModulatorValues)
{
    DocumentFixture f;
    f.clip(parent, corvane_test::stack_core())
        .modulator(parent, modulator(1), corvane_test::lfo(2.5f, true))
        .modulator(parent, modulator(2), corvane_test::lfo(3.0f, false))
        .modulator(parent, modulator(3), corvane_test::random_modulator(1234, true))
        .modulator(parent, modulator(4), corvane_test::random_modulator(99, false));
    const Document document = f.document();
    const HeadTable heads;
    struct Keys
    {
        std::int64_t trigger;
        std::int64_t instance;
    };
    for (std::uint64_t n = 1; n <= 4; ++n)
    {
        SCOPED_TRACE(testing::Message() << "modulator " << n);
        const Source source = Source::modulator(modulator(n));
        corvane_test::ClipContextHarness clip(document, parent, true);
        // Has to run first: it fills modulation_values, from which the next lines take the
        // modulator's value.
        corvane::build::compile_patch(clip.context());
        const tarnel::hir::HirModule clip_module =
            clip.finish(clip.context().modulation_values.at(source), ValueKind::decimal);

        HeadDurationState state(document.clips.at(parent), parent, document, heads, document.assets);
        HeadFunction function = state.new_head_function();
        const auto replica = function.source_node(source);
        ASSERT_TRUE(replica.ok());
        // For a modulator, the plain, normalised and base forms have to be one and the same node.
        // This also shows that asking again does not build a second replica.
        EXPECT_EQ(*function.source_normalized(source), *replica);
        EXPECT_EQ(*function.source_base(source), *replica);
        const HeadDuration head = std::move(function).finish(*replica, false, 0.0);
        const tarnel::hir::HirModule head_module = corvane_test::head_module(state, head);

        for (std::size_t block : tarnel_test::block_sizes())
        {
            SCOPED_TRACE(testing::Message() << "block " << block);
            // Both modules are compiled for the same block size and rate, once for each block
            // size; the keys are run settings, so the programs serve all three pairs.
            const auto clip_program = corvane_test::lower_and_compile(clip_module, {block, 1000.0f});
            const auto head_program = corvane_test::lower_and_compile(head_module, {block, 1000.0f});
            ASSERT_TRUE(clip_program && head_program);
            // The pairs cover small keys, negative ones in either place and an instance key wider
            // than 32 bits.
            for (const Keys& keys : {Keys{1, 5}, Keys{77, -3}, Keys{-8, 0x7eadbeef12345ll}})
            {
                SCOPED_TRACE(testing::Message() << "keys " << keys.trigger << ", " << keys.instance);
                ClipRunSetting setting;
                setting.block_frames = block;
                // Gives more than 200 frames for any block size: blocks of 64 make 200 / 64 + 1 =
                // 4, or 256 frames, and a block above 200 runs once.
                setting.blocks = 200 / block + 1;
                setting.sample_rate = 1000.0f;
                setting.body_dist = 10.0f;
                setting.trigger_key = keys.trigger;
                setting.instance_key = keys.instance;
                const std::vector<float> expected = corvane_test::run_value(*clip_program, setting);
                // Guards the comparison below, which two empty results would also pass.
                ASSERT_EQ(expected.size(), setting.blocks * block);
                // Compared for equality and not within a tolerance, since any drift between the
                // replica and the clip's modulator would make the head disagree with what is
                // played.
                EXPECT_EQ(corvane_test::run_value(*head_program, setting), expected);
            }
        }
    }
}

// Marks the range as known. The cases that expect no range use an empty result, whose flag is
// false.
ValueRangeResult known(double lo, double hi)
{
    return ValueRangeResult{lo, hi, true};
}

// The static range of a numeric core input: the stored value or the base's range, brought within
// the input's limits, then widened by each modulation. A source that is bool or absent makes the
// whole range unknown.
TEST(CoreInputRange, RangesOfNumericCoreInputs)
{
    // Has 100 as its lower limit and 50 as its upper, so the range has to be put in order to give
    // 50..100.
    const ClipInputId reversed = id_with<ClipInputId>(0x51, 10);
    const ClipInputId wide = id_with<ClipInputId>(0x51, 11);
    const ClipInputId flag = id_with<ClipInputId>(0x51, 12);
    const ClipInputId counter = id_with<ClipInputId>(0x51, 13);
    // Never added to the clip, so any connection to it leads nowhere.
    const ClipInputId ghost = id_with<ClipInputId>(0x51, 99);
    const Source lfo_bi = Source::modulator(modulator(1));
    const Source lfo_uni = Source::modulator(modulator(2));
    const Source random_bi = Source::modulator(modulator(3));
    const Source tempo = Source::context(clip::context::ContextKind::tempo);
    // These bits are the f32 right after 1, or 1 + 2^-23. The bipolar random case expects its
    // upper end to reach this far, so at depth 10 the range ends slightly above 160, while the
    // lower end is exactly 140.
    const double random_high = double(std::bit_cast<float>(0x3F800001u));
    struct Modulation
    {
        Source source;
        float depth;
    };
    struct RangeCase
    {
        const char* name;
        bool integer; // the choice's "selection" over 0..10, else the timeline's "bpm" over 20..999
        ScalarValue stored;
        std::optional<Source> base;
        std::vector<Modulation> modulations;
        ValueRangeResult expected;
    };
    const auto decimal = [](float v) { return ScalarValue::decimal(v); };
    const auto integer = [](std::int32_t v) { return ScalarValue::integer(v); };
    // Two terms: 150 with 0..10 and -5..5 added gives 145..165. The tempo base is 20..999 and a
    // depth of 1 makes it 19..1000, so a decimal range is not clamped again after the modulations.
    // An integer range is: 3 with -2.5..2.5 is 0.5..5.5 and rounds to 1..6, and 9 with 0..5 is
    // 9..14 and ends at 10.
    const std::vector<RangeCase> cases = {
        {"stored inside", false, decimal(150), {}, {}, known(150, 150)},
        {"stored above", false, decimal(5000), {}, {}, known(999, 999)},
        {"stored below", false, decimal(5), {}, {}, known(20, 20)},
        {"bipolar LFO", false, decimal(150), {}, {{lfo_bi, 10}}, known(140, 160)},
        {"bipolar LFO, negative depth", false, decimal(150), {}, {{lfo_bi, -10}}, known(140, 160)},
        {"unipolar LFO, negative depth", false, decimal(150), {}, {{lfo_uni, -10}}, known(140, 150)},
        {"bipolar random", false, decimal(150), {}, {{random_bi, 10}}, known(140, 150 + 10 * random_high)},
        {"two terms", false, decimal(150), {}, {{lfo_uni, 10}, {lfo_bi, -5}}, known(145, 165)},
        {"tempo modulation", false, decimal(150), {}, {{tempo, 100}}, known(150, 250)},
        {"integer input modulation", false, decimal(150), {}, {{Source::input(counter), 4}}, known(146, 154)},
        {"base from a reversed input", false, decimal(0), Source::input(reversed), {}, known(50, 100)},
        {"base from a wide input, clamped", false, decimal(0), Source::input(wide), {}, known(20, 999)},
        {"base from the tempo", false, decimal(0), tempo, {{lfo_bi, 1}}, known(19, 1000)},
        {"base from an LFO, clamped", false, decimal(0), lfo_bi, {}, known(20, 20)},
        {"base from a bool input", false, decimal(0), Source::input(flag), {}, {}},
        {"base from a missing modulator", false, decimal(0), Source::modulator(modulator(9)), {}, {}},
        {"modulation from a bool input", false, decimal(150), {}, {{Source::input(flag), 1}}, {}},
        {"modulation from a missing input", false, decimal(150), {}, {{Source::input(ghost), 1}}, {}},
        {"integer rounds half away from zero", true, integer(3), {}, {{lfo_bi, 2.5f}}, known(1, 6)},
        {"integer, negative depth", true, integer(3), {}, {{lfo_bi, -2.5f}}, known(1, 6)},
        {"integer stored above", true, integer(12), {}, {}, known(10, 10)},
        {"integer clamped after rounding", true, integer(9), {}, {{lfo_uni, 5}}, known(9, 10)},
        {"integer base from an input", true, integer(0), Source::input(counter), {}, known(0, 10)},
    };
    for (const RangeCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        DocumentFixture f;
        std::vector<InstanceId> options;
        // Eleven options, so the selection runs from 0 to 10, the limits the integer cases rely
        // on.
        for (std::uint64_t i = 1; i <= 11; ++i)
            options.push_back(id_with<InstanceId>(0x0b, i));
        if (test.integer)
            f.clip(parent, clip::core::AnyClipCore(clip::core::choice::ChoiceCore{
                               options,
                               clip::core::choice::ChoiceMode{clip::core::choice::ChoiceMode::Selection{}}}));
        else
            f.clip(parent, clip::core::AnyClipCore(*clip::core::timeline::Timeline::create({0})));
        const std::string id = test.integer ? "selection" : "bpm";
        // Added in every case, whether used or not, so the cases differ only in the stored value
        // and the connections. The ghost input and modulator 9 are left out on purpose.
        f.input(parent, reversed, corvane_test::decimal_input(60.0f, 100.0f, 50.0f))
            .input(parent, wide, corvane_test::decimal_input(60.0f, 0.0f, 5000.0f))
            .input(parent, flag, corvane_test::bool_input(true))
            .input(parent, counter, corvane_test::integer_input(0, -5, 20, true))
            .modulator(parent, modulator(1), corvane_test::lfo(1.0f, true))
            .modulator(parent, modulator(2), corvane_test::lfo(1.0f, false))
            .modulator(parent, modulator(3), corvane_test::random_modulator(5, true))
            .core_value(parent, id, test.stored);
        if (test.base)
            f.base(parent, core(id), *test.base);
        // Added after the base and in listed order, as the case gives them.
        for (const Modulation& modulation : test.modulations)
            f.modulation(parent, core(id), modulation.source, modulation.depth);
        const Document document = f.document();
        const ValueRangeResult range =
            corvane::build::core_input_range(document.clips.at(parent), CoreInputId::checked(id));
        EXPECT_EQ(range.known, test.expected.known);
        // The limits mean something only in a known range, so for the unknown cases the flag is
        // the whole check.
        if (range.known && test.expected.known)
        {
            EXPECT_EQ(range.lo, test.expected.lo);
            EXPECT_EQ(range.hi, test.expected.hi);
        }
    }

    // A bool core input has no range.
    const Document stack = DocumentFixture()
                               .clip(child, corvane_test::stack_core())
                               .clip(parent, corvane_test::stack_core())
                               .instance(parent, played, child)
                               .document();
    // The stack names the bool input of each child by its instance, as "enabled:" and the
    // instance's id. It is declared, so the result is an unknown range and not a stop.
    const CoreInputId enabled = CoreInputId::checked("enabled:" + played.to_string());
    EXPECT_FALSE(corvane::build::core_input_range(stack.clips.at(parent), enabled).known);
}

// What can be said of a bool core input before the clip runs: fixed true or false, decided by the
// clip's inputs alone, or unknown.
TEST(CoreInputFlag, StatesOfBoolCoreInputs)
{
    const ClipInputId flag = id_with<ClipInputId>(0x51, 12);
    const ClipInputId ghost = id_with<ClipInputId>(0x51, 99);
    const CoreInputId enabled = CoreInputId::checked("enabled:" + played.to_string());
    struct FlagCase
    {
        const char* name;
        bool stored;
        std::optional<Source> base;
        std::vector<Source> modulations;
        FlagState expected;
    };
    // A stored false stays false under an input, since the input cannot lift it, while a stored
    // true then depends on the input. One modulator or absent source makes the state unknown, even
    // next to a valid input or over a stored false. A base takes the place of the stored value, so
    // a stored false no longer settles the result.
    const std::vector<FlagCase> cases = {
        {"stored true", true, {}, {}, FlagState::true_},
        {"stored false", false, {}, {}, FlagState::false_},
        {"stored true, modulated by an input", true, {}, {Source::input(flag)}, FlagState::from_inputs},
        {"stored false, modulated by an input", false, {}, {Source::input(flag)}, FlagState::false_},
        {"stored true, modulated by a modulator",
         true,
         {},
         {Source::modulator(modulator(1))},
         FlagState::unknown},
        {"stored false, modulated by a modulator",
         false,
         {},
         {Source::modulator(modulator(1))},
         FlagState::unknown},
        {"stored true, input then modulator",
         true,
         {},
         {Source::input(flag), Source::modulator(modulator(1))},
         FlagState::unknown},
        {"modulated by a missing input", true, {}, {Source::input(ghost)}, FlagState::unknown},
        {"input base", true, Source::input(flag), {}, FlagState::from_inputs},
        {"input base, modulated by an input",
         false,
         Source::input(flag),
         {Source::input(flag)},
         FlagState::from_inputs},
        {"missing input base", true, Source::input(ghost), {}, FlagState::unknown},
        {"modulator base", true, Source::modulator(modulator(1)), {}, FlagState::unknown},
    };
    for (const FlagCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        DocumentFixture f;
        f.clip(child, corvane_test::stack_core())
            .clip(parent, corvane_test::stack_core())
            .instance(parent, played, child)
            .input(parent, flag, corvane_test::bool_input(true))
            .modulator(parent, modulator(1), corvane_test::random_modulator(5, false))
            .core_value(parent, enabled.to_string(), ScalarValue::boolean(test.stored));
        if (test.base)
            f.base(parent, InputPath{InputPath::CoreInput{enabled}}, *test.base);
        // A bool target takes its sources without a depth, hence the nullopt.
        for (const Source& source : test.modulations)
            f.modulation(parent, InputPath{InputPath::CoreInput{enabled}}, source, std::nullopt);
        const Document document = f.document();
        EXPECT_EQ(corvane::build::core_input_flag(document.clips.at(parent), enabled), test.expected);
    }

    // A numeric core input has no flag.
    const Document timeline =
        DocumentFixture()
            .clip(parent, clip::core::AnyClipCore(*clip::core::timeline::Timeline::create({0})))
            .document();
    // Asked of a declared numeric input, the flag is unknown and the call returns; only an
    // undeclared input stops it.
    EXPECT_EQ(corvane::build::core_input_flag(timeline.clips.at(parent), CoreInputId::checked("bpm")),
              FlagState::unknown);
}

// The absent source itself is the error, so the caller can report which one it was. The four cases
// reach it through a child input or the child's tempo, each as a modulation and as a base.
TEST(HeadFunction, AMissingSourceIsPassedUpAndNothingIsKept)
{
    const ClipInputId ghost = id_with<ClipInputId>(0x51, 99);
    struct MissingCase
    {
        const char* name;
        InputPath target;
        bool as_base;
        Source missing;
    };
    const std::vector<MissingCase> cases = {
        {"a child input modulated by a gone input", instance_input(played, child_x), false,
         Source::input(ghost)},
        {"a child input based on a gone modulator", instance_input(played, child_x), true,
         Source::modulator(modulator(9))},
        {"a child tempo modulated by a gone modulator", instance_tempo(played), false,
         Source::modulator(modulator(9))},
        {"a child tempo based on a gone input", instance_tempo(played), true, Source::input(ghost)},
    };
    for (const MissingCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        // The parent already modulates both targets by `speed`, so in the modulation cases a valid
        // source stands beside the absent one and must not hide it.
        DocumentFixture f = handing_parent(played);
        if (test.as_base)
            f.base(parent, test.target, test.missing);
        else
            f.modulation(parent, test.target, test.missing, 1.0f);
        const Document document = f.document();
        // Lists position 0, the child's x, because only inputs that the child's head takes are
        // resolved; without it the two cases on x would find no error.
        const HeadTable heads = child_heads(HeadDuration{HeadDuration::Unbounded{{0}, child_function}});
        HeadDurationState state(document.clips.at(parent), parent, document, heads, document.assets);
        {
            // In a scope of its own, so that the function is destroyed unfinished before the state
            // is checked.
            HeadFunction function = state.new_head_function();
            const auto result = corvane::build::head_function_for_instance(function, played, function.pos());
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error(), test.missing);
            // The error has to surface before the call is created, as the call's arguments are not
            // complete.
            EXPECT_EQ(count_calls(function.builder()), 0u);
        }
        // Only finish stores a function, so an abandoned one must leave the state as it was.
        EXPECT_EQ(state.pending_function, nullptr);
    }

    // A core input whose base is gone.
    const Document document =
        DocumentFixture()
            .clip(parent, clip::core::AnyClipCore(*clip::core::timeline::Timeline::create({0})))
            .base(parent, core("bpm"), Source::input(ghost))
            .document();
    // Empty, because this part reads a core input and plays no instance.
    const HeadTable heads;
    HeadDurationState state(document.clips.at(parent), parent, document, heads, document.assets);
    HeadFunction function = state.new_head_function();
    // The same error arises without any child: the base replaces the stored bpm, and an absent
    // base does not fall back to it.
    const auto bpm = function.core_input(CoreInputId::checked("bpm"));
    ASSERT_FALSE(bpm.ok());
    EXPECT_EQ(bpm.error(), Source::input(ghost));
}

} // namespace build_head_duration_test
