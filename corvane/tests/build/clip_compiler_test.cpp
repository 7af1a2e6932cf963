// The clip compiler's patch and bindings, checked by running what they emit: a table of targets with their
// stored values, bases and modulations over the block sizes; the tempo a child inherits; live and fixed
// depths and rates giving the same samples and stable ids; the LFO waves and the random sources; the clip's
// inputs as parameters; and a modulation whose source is gone.

#include "corvane/src/build/build.h"
#include "corvane/src/build/clip_compiler.h"
#include "corvane/src/build/function_ids.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/mixer/device/device.h"
#include "corvane/src/document/document.h"
#include "corvane/tests/build/support/clip_context.h"
#include "corvane/tests/build/support/document_fixture.h"
#include "tarnel/tests/support/block_sizes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace build_clip_compiler_test
{

using namespace corvane::document;
using clip::inputs::Input;
using corvane::build::BindingResult;
using corvane::build::ValueBinding;
using corvane_test::ClipContextHarness;
using corvane_test::ClipRunSetting;
using corvane_test::DocumentFixture;
using corvane_test::id_with;
using tarnel::data_type::Scalar;

// The parent is the clip being compiled in the binding tests. The child is there for its input
// declaration, which gives the target its kind, range and default.
const ClipId parent = id_with<ClipId>(0xa, 0xa);
const ClipId child = id_with<ClipId>(0xc, 0xc);
const InstanceId played = id_with<InstanceId>(0x1157, 1);
const ClipInputId target_input = id_with<ClipInputId>(0xc1, 1);
// The path names the instance together with the child's input id, because the connections onto a
// child's input are stored in the parent that plays it, not in the child.
const InputPath target{InputPath::InstanceInput{played, target_input}};

// The first half of the id differs from that of target_input, so a source can never have the same
// id as the target, whatever number is passed.
ClipInputId source_input(std::uint64_t n)
{
    return id_with<ClipInputId>(0x51, n);
}
ModulatorId modulator(std::uint64_t n)
{
    return id_with<ModulatorId>(0x30d, n);
}

// A parent stack playing the child once; the child declares the target input.
DocumentFixture played_child(const Input& declaration)
{
    DocumentFixture f;
    f.clip(child, corvane_test::stack_core()).input(child, target_input, declaration);
    f.clip(parent, corvane_test::stack_core()).instance(parent, played, child);
    return f;
}

// Joins the two halves of a binding: the parent supplies the instance with its stored value and
// connections, the child's declaration supplies the input's specification. The document must
// already hold both clips, the instance and the target input, as played_child sets them up.
ValueBinding instance_binding(const Document& document)
{
    const clip::Clip& holder = document.clips.at(parent);
    return corvane::build::bind_instance_input(
        holder, played, holder.instances.at(played), target_input,
        document.clips.at(child).inputs.records.at(target_input).io_spec());
}

// Counts over the whole builder, including what compile_patch emitted, so a caller who wants the
// cost of one binding has to take the count before and after it.
std::size_t count_applies(const tarnel::hir::HirBuilder& builder)
{
    std::size_t count = 0;
    for (const tarnel::hir::Expr& expr : builder.exprs())
        count += expr.as<tarnel::hir::Apply>() != nullptr ? 1 : 0;
    return count;
}

// Builder variables may share a name or have none. An unnamed one never equals the text, so the
// result is the number of times a named value was really bound, which shows whether something was
// built once or repeatedly.
std::size_t count_named(const tarnel::hir::HirBuilder& builder, const std::string& name)
{
    std::size_t count = 0;
    for (const tarnel::hir::Variable& variable : builder.variables())
        count += variable.name == name ? 1 : 0;
    return count;
}

// One modulation of the target by a parent input: a number mapping of `depth`, or a bool mapping.
struct Mod
{
    Input input;
    // Without a value the mapping is the bool form, so this must be empty for a bool target and
    // set for a numeric one.
    std::optional<float> depth;
};

struct Row
{
    // The parent's inputs: the base first when there is one, then one per modulation.
    std::vector<Scalar> inputs;
    // Results are read back as floats for every kind: a bool gives 1 or 0 and an integer its whole
    // number. The inputs do not change during a run, so this value is expected on each frame.
    float value;
};

struct BindingCase
{
    const char* name;
    Input declaration;
    std::optional<ScalarValue> stored;
    std::optional<Input> base;
    std::vector<Mod> modulations;
    std::vector<Row> rows;
    // Nothing but literals is emitted for the binding.
    bool folds = false;
};

// The table separates three things that are easy to mix up: an unmodulated stored value is clamped
// and folded, an integer is rounded before it is clamped, and a modulated decimal is left outside
// its range.
std::vector<BindingCase> binding_cases()
{
    using corvane_test::bool_input;
    using corvane_test::decimal_input;
    using corvane_test::integer_input;
    // With the range -1..1 and the bipolar flag the source's value is used as it is, so the offset
    // is the value times the depth. For the stored 3 and depth 10, 0.25 gives 5.5 and rounds to 6,
    // while -0.25 gives 0.5 and rounds to 1, where rounding half to even would give 0. An input of
    // 1 gives 13 and is clamped to 10.
    const Input bipolar_unit = decimal_input(0.0f, -1.0f, 1.0f, true);
    // A modulation source is clamped to its own range and scaled to it before the depth applies.
    // In the two-source decimal case, 0.25 and 5 of 10 give 0.5 + 0.25 * 1 + 0.5 * 2 = 1.75, and
    // the inputs -3 and 20 count as 0 and 10, giving 2.5. A base is different: it is taken in its
    // own units, so 15 from a 0..20 input meets a 0..10 target as 15 and is clamped to 10.
    return {
        {"a decimal without base or modulation folds to its stored value, clamped",
         decimal_input(0.0f, 0.0f, 1.0f),
         ScalarValue::decimal(1.5f),
         {},
         {},
         {{{}, 1.0f}},
         true},
        {"an integer without base or modulation folds to its stored value, clamped",
         integer_input(0, 0, 10),
         ScalarValue::integer(-4),
         {},
         {},
         {{{}, 0.0f}},
         true},
        {"a bool without base or modulation folds to its stored value",
         bool_input(false),
         ScalarValue::boolean(true),
         {},
         {},
         {{{}, 1.0f}},
         true},
        {"an unstored decimal folds to the declaration's default",
         decimal_input(0.25f, 0.0f, 1.0f),
         std::nullopt,
         {},
         {},
         {{{}, 0.25f}},
         true},
        {"an integer with a full-depth modulation rounds half away from zero and clamps at both ends",
         integer_input(0, 0, 10),
         ScalarValue::integer(3),
         {},
         {{bipolar_unit, 10.0f}},
         {{{Scalar::f32(0.26f)}, 6.0f},
          {{Scalar::f32(0.25f)}, 6.0f},
          {{Scalar::f32(-0.25f)}, 1.0f},
          {{Scalar::f32(1.0f)}, 10.0f},
          {{Scalar::f32(-1.0f)}, 0.0f},
          {{Scalar::f32(-0.35f)}, 0.0f}}},
        {"an integer stored as 0 sums its modulation alone",
         integer_input(0, -5, 5),
         ScalarValue::integer(0),
         {},
         {{bipolar_unit, 2.0f}},
         {{{Scalar::f32(0.5f)}, 1.0f}, {{Scalar::f32(-1.0f)}, -2.0f}}},
        {"a bool with modulations is true only while its value and every source are",
         bool_input(false),
         ScalarValue::boolean(true),
         {},
         {{bool_input(false), std::nullopt}, {bool_input(false), std::nullopt}},
         {{{Scalar::boolean(true), Scalar::boolean(true)}, 1.0f},
          {{Scalar::boolean(true), Scalar::boolean(false)}, 0.0f},
          {{Scalar::boolean(false), Scalar::boolean(true)}, 0.0f}}},
        {"a bool stored false stays false",
         bool_input(true),
         ScalarValue::boolean(false),
         {},
         {{bool_input(false), std::nullopt}},
         {{{Scalar::boolean(true)}, 0.0f}}},
        {"a decimal sums its stored value and scaled sources unclamped",
         decimal_input(0.0f, 0.0f, 1.0f),
         ScalarValue::decimal(0.5f),
         {},
         {{decimal_input(0.0f, 0.0f, 1.0f), 1.0f}, {decimal_input(0.0f, 0.0f, 10.0f), 2.0f}},
         {{{Scalar::f32(1.0f), Scalar::f32(10.0f)}, 3.5f},
          {{Scalar::f32(0.0f), Scalar::f32(0.0f)}, 0.5f},
          {{Scalar::f32(0.25f), Scalar::f32(5.0f)}, 1.75f},
          {{Scalar::f32(-3.0f), Scalar::f32(20.0f)}, 2.5f}}},
        {"an integer integer-based target takes the base clamped to its range",
         integer_input(0, 0, 10),
         ScalarValue::integer(7),
         integer_input(0, 0, 20),
         {},
         {{{Scalar::i32(15)}, 10.0f}, {{Scalar::i32(4)}, 4.0f}}},
        {"an integer target on a decimal base rounds it",
         integer_input(0, 0, 10),
         std::nullopt,
         decimal_input(0.0f, 0.0f, 20.0f),
         {{bipolar_unit, 1.0f}},
         {{{Scalar::f32(2.4f), Scalar::f32(0.0f)}, 2.0f}, {{Scalar::f32(12.0f), Scalar::f32(1.0f)}, 10.0f}}},
        {"a decimal target widens an integer base and clamps it",
         decimal_input(0.0f, 0.0f, 1.0f),
         ScalarValue::decimal(0.5f),
         integer_input(0, 0, 20),
         {},
         {{{Scalar::i32(15)}, 1.0f}, {{Scalar::i32(0)}, 0.0f}}},
    };
}

// Compiles each case once and then runs it at each block size, so a result that depends on where
// the block ends would show. The harness keeps its parameters live, which means that the folding
// cases must fold even when nothing is fixed.
TEST(CompileBinding, TargetsRunOverTheBlockSizes)
{
    for (const BindingCase& test : binding_cases())
    {
        SCOPED_TRACE(test.name);
        DocumentFixture f = played_child(test.declaration);
        if (test.stored)
            f.instance_value(parent, played, target_input, *test.stored);
        // Numbers the parent's inputs in the order they are declared: the base takes 1 if there is
        // one and the modulations follow. The scalars in Row::inputs are given in that same order,
        // so changing the order here would feed values to the wrong sources.
        std::uint64_t n = 0;
        if (test.base)
        {
            ++n;
            f.input(parent, source_input(n), *test.base).base(parent, target, Source::input(source_input(n)));
        }
        for (const Mod& modulation : test.modulations)
        {
            ++n;
            f.input(parent, source_input(n), modulation.input)
                .modulation(parent, target, Source::input(source_input(n)), modulation.depth);
        }
        const Document document = f.document();
        ClipContextHarness harness(document, parent, false);
        corvane::build::compile_patch(harness.context());
        // Taken after compile_patch, since the patch may emit applications of its own that do not
        // belong to the binding.
        const std::size_t before = count_applies(harness.context().builder);
        BindingResult value =
            corvane::build::compile_binding(harness.context(), target, instance_binding(document), nullptr);
        ASSERT_TRUE(value.ok());
        if (test.folds)
        {
            // A folded binding adds no Apply, and its result is itself a literal. Both are checked
            // because a clamp that was emitted on a constant would still give the right samples.
            EXPECT_EQ(count_applies(harness.context().builder), before);
            EXPECT_NE(harness.context().builder.exprs()[value->index()].as<tarnel::hir::Literal>(), nullptr);
        }
        const tarnel::hir::HirModule module = harness.finish(*value, instance_binding(document).target_kind);
        for (std::size_t block : tarnel_test::block_sizes())
        {
            // The program is compiled for one block size but shared by the rows, because the
            // inputs are parameters given at run time and not part of the compiled code.
            const std::optional<tarnel::program::Program> program =
                corvane_test::lower_and_compile(module, {block, 48000.0f});
            ASSERT_TRUE(program);
            for (const Row& row : test.rows)
            {
                SCOPED_TRACE(testing::Message() << "block " << block << ", row value " << row.value);
                ClipRunSetting setting;
                setting.block_frames = block;
                // Two blocks, so that a value which is right in the first block but not carried
                // into the next is caught.
                setting.blocks = 2;
                setting.inputs = row.inputs;
                const std::vector<float> values = corvane_test::run_value(*program, setting);
                // The length is asserted first, since the loop below would pass without a single
                // comparison if the run gave no samples.
                ASSERT_EQ(values.size(), 2 * block);
                for (float got : values)
                    EXPECT_NEAR(got, row.value, 1e-6f);
            }
        }
    }
}

// Covers the order of preference for a child's tempo: a stored one wins over the parent's, and
// either is clamped to 20..999. A parent at 5 gives 20, a parent at 5000 gives 999, and a stored
// 1500 gives 999 whatever the parent plays.
TEST(CompileBinding, AChildWithoutTempoOrBaseFollowsItsParentClamped)
{
    struct TempoCase
    {
        const char* name;
        std::optional<float> stored;
        std::vector<std::pair<float, float>> parent_to_child;
    };
    const std::vector<TempoCase> cases = {
        {"inherited", std::nullopt, {{5.0f, 20.0f}, {120.0f, 120.0f}, {5000.0f, 999.0f}}},
        {"stored", 90.0f, {{5.0f, 90.0f}, {5000.0f, 90.0f}}},
        {"stored past the range", 1500.0f, {{120.0f, 999.0f}}},
    };
    for (const TempoCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        // The declared input plays no part here. It is needed only because the helper builds a
        // child that declares one.
        DocumentFixture f = played_child(corvane_test::bool_input(false));
        if (test.stored)
            f.instance_tempo(parent, played, *test.stored);
        const Document document = f.document();
        ClipContextHarness harness(document, parent, false);
        corvane::build::compile_patch(harness.context());
        // Made from the parent's tempo expression after the patch is compiled, and handed to
        // compile_binding by pointer. The other bindings in these tests pass null because their
        // target is not a tempo.
        corvane::build::TempoContext tempo(harness.context().tempo);
        const clip::Clip& holder = document.clips.at(parent);
        BindingResult value = corvane::build::compile_binding(
            harness.context(),
            InputPath{InputPath::InstanceContext{played, clip::context::ContextKind::tempo}},
            corvane::build::bind_instance_tempo(holder, played, holder.instances.at(played)), &tempo);
        ASSERT_TRUE(value.ok());
        const tarnel::hir::HirModule module = harness.finish(*value, ValueKind::decimal);
        for (const auto& [parent_tempo, child_tempo] : test.parent_to_child)
        {
            ClipRunSetting setting;
            setting.block_frames = 16;
            setting.blocks = 1;
            setting.tempo = parent_tempo;
            // Compared exactly: the tempos are whole numbers that f32 holds without rounding, and
            // neither following nor clamping does arithmetic on them.
            EXPECT_EQ(corvane_test::run_value(module, setting), std::vector<float>(16, child_tempo));
        }
    }
}

// A child's decimal input modulated by two LFOs (depths 0.5 and 1) and a random source (depth 0.3).
struct Modulated
{
    // Kept together with the binding made from it, so that each harness and each binding in a test
    // are built from the same document.
    Document document;
    const ValueBinding binding() const { return instance_binding(document); }
};

// Two LFOs and a random source cover both sorts of live parameter: an LFO has a rate and a depth,
// the random source only a depth. The depth of exactly 1 is included because it is the value for
// which a multiplication could be left out.
Modulated lfo_modulated()
{
    DocumentFixture f = played_child(corvane_test::decimal_input(0.0f, 0.0f, 1.0f));
    f.instance_value(parent, played, target_input, ScalarValue::decimal(0.25f))
        .modulator(parent, modulator(1), corvane_test::lfo(2.5f, true))
        .modulator(parent, modulator(2), corvane_test::lfo(4.0f, false, "Slow Wave"))
        .modulator(parent, modulator(3), corvane_test::random_modulator(99, true))
        .modulation(parent, target, Source::modulator(modulator(1)), 0.5f)
        .modulation(parent, target, Source::modulator(modulator(2)), 1.0f)
        .modulation(parent, target, Source::modulator(modulator(3)), 0.3f);
    return {f.document()};
}

// Compiles one document with fixed values and then twice with live ones. The samples must agree
// between the two forms, and the ids must agree between the two live compiles.
TEST(CompileBinding, FixedAndLiveParametersGiveTheSameSamplesAndLiveIdsStay)
{
    const Modulated modulated = lfo_modulated();
    ClipRunSetting setting;
    setting.block_frames = 32;
    setting.blocks = 3;
    // A low rate makes the waves move within a short run: the 96 frames cover 0.096 seconds, which
    // is 0.24 of a turn at 2.5 Hz and 0.384 at 4 Hz.
    setting.sample_rate = 1000.0f;
    setting.body_dist = 5.0f;

    // The last argument true asks for fixed values. Depths and rates then become part of the code,
    // which is why the three parameter collections checked below have to stay empty.
    ClipContextHarness fixed(modulated.document, parent, true);
    corvane::build::compile_patch(fixed.context());
    const BindingResult fixed_value =
        corvane::build::compile_binding(fixed.context(), target, modulated.binding(), nullptr);
    ASSERT_TRUE(fixed_value.ok());
    EXPECT_TRUE(fixed.context().live_parameters.empty());
    EXPECT_TRUE(fixed.context().depth_parameters.empty());
    EXPECT_TRUE(fixed.context().rate_parameters.empty());
    const std::vector<float> fixed_samples =
        corvane_test::run_value(fixed.finish(*fixed_value, ValueKind::decimal), setting);

    // Declared outside the loop because the ids are remembered here. With a new registry for each
    // compile the two lists would match by accident of counting, and the reuse of ids would go
    // untested.
    corvane::build::ParamRegistry registry;
    std::vector<std::vector<std::pair<tarnel::hir::ParamId, Scalar>>> live_parameters;
    for (int compile = 0; compile < 2; ++compile)
    {
        SCOPED_TRACE(testing::Message() << "compile " << compile);
        // The harness is new for each compile while the registry is carried over, as when a
        // document is compiled again after an edit.
        ClipContextHarness live(modulated.document, parent, false, &registry);
        corvane::build::compile_patch(live.context());
        const BindingResult value =
            corvane::build::compile_binding(live.context(), target, modulated.binding(), nullptr);
        ASSERT_TRUE(value.ok());
        // Two LFO rates, then three depths; the depth of exactly 1 is live too.
        live_parameters.push_back(live.context().live_parameters);
        EXPECT_EQ(live.context().rate_parameters.size(), 2u);
        EXPECT_EQ(live.context().depth_parameters.size(), 3u);
        // The key is the target, the holding clip and the source. The rates take positions 0 and 1
        // and the depths follow in the order of the modulations, so modulator 2's depth is at
        // position 3.
        EXPECT_EQ(live.context().depth_parameters.at({target, parent, Source::modulator(modulator(2))}),
                  live_parameters.back()[3].first);
        // Exact equality is intended: a live parameter at its default has to go through the same
        // arithmetic as the literal it replaces.
        EXPECT_EQ(corvane_test::run_value(live.finish(*value, ValueKind::decimal), setting), fixed_samples);
    }
    const std::vector<std::pair<tarnel::hir::ParamId, Scalar>> expected = {
        {tarnel::hir::ParamId(0), Scalar::f32(2.5f)},
        {tarnel::hir::ParamId(1), Scalar::f32(4.0f)},
        {tarnel::hir::ParamId(2), Scalar::f32(0.5f)},
        {tarnel::hir::ParamId(3), Scalar::f32(1.0f)},
        {tarnel::hir::ParamId(4), Scalar::f32(0.3f)}};
    EXPECT_EQ(live_parameters[0], expected);
    EXPECT_EQ(live_parameters[1], expected);
    // Five after two compiles, not ten, which shows that the second compile looked its ids up
    // instead of taking new ones.
    EXPECT_EQ(registry.counter(), 5u);
}

// Checks the waves against a formula worked out in double precision. The stored value is 0 and the
// depth 1, so the samples are the bare wave.
TEST(CompileBinding, LfoWavesFollowThePhaseOfTheClipPosition)
{
    struct WaveCase
    {
        const char* name;
        bool bipolar;
        float rate;
    };
    const std::vector<WaveCase> cases = {{"bipolar", true, 2.5f}, {"unipolar", false, 3.0f}};
    for (const WaveCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        DocumentFixture f = played_child(corvane_test::decimal_input(0.0f, -1.0f, 1.0f));
        f.instance_value(parent, played, target_input, ScalarValue::decimal(0.0f))
            .modulator(parent, modulator(1), corvane_test::lfo(test.rate, test.bipolar))
            .modulator(parent, modulator(2), corvane_test::lfo(7.0f, true))
            .modulation(parent, target, Source::modulator(modulator(1)), 1.0f);
        const Document document = f.document();
        ClipContextHarness harness(document, parent, true);
        corvane::build::compile_patch(harness.context());
        // Counted before the binding is compiled, so these belong to the patch. Both LFOs have a
        // rate there although only the first modulates anything, and they share a single position
        // instead of building one each.
        EXPECT_EQ(count_named(harness.context().builder, "position"), 1u);
        EXPECT_EQ(count_named(harness.context().builder, "lfo_rate_f64"), 2u);
        const BindingResult value =
            corvane::build::compile_binding(harness.context(), target, instance_binding(document), nullptr);
        ASSERT_TRUE(value.ok());
        const tarnel::hir::HirModule module = harness.finish(*value, ValueKind::decimal);
        for (std::size_t block : tarnel_test::block_sizes())
        {
            SCOPED_TRACE(testing::Message() << "block " << block);
            ClipRunSetting setting;
            setting.block_frames = block;
            // The integer division plus one gives more than 300 frames for any block size: blocks
            // of 64 give 5 blocks and 320 frames, and a block of 512 gives one. At 1000 frames a
            // second and 2.5 Hz that is about three quarters of a turn.
            setting.blocks = 300 / block + 1;
            setting.sample_rate = 1000.0f;
            setting.body_dist = 10.0f;
            const std::vector<float> values = corvane_test::run_value(module, setting);
            ASSERT_EQ(values.size(), setting.blocks * block);
            for (std::size_t k = 0; k < values.size(); ++k)
            {
                // The position runs from minus the body distance, one per frame.
                const double phase = (double(k) - 10.0) * test.rate / 1000.0;
                const double turn = 2.0 * std::numbers::pi * phase;
                // The bipolar wave starts at 0 and rises, the unipolar one starts at its lowest
                // point, 0. With the rate 2.5, frame 0 lies at phase -0.025 and is slightly
                // negative, and frame 110 lies at 0.25, the peak of 1. The frames before the body
                // thus also check that negative phases are handled.
                const double wave = test.bipolar ? std::sin(turn) : (1.0 - std::cos(turn)) / 2.0;
                // An assertion instead of an expectation, so a wrong wave reports its first bad
                // frame and not hundreds of them.
                ASSERT_NEAR(values[k], wave, 1e-6) << "frame " << k;
            }
        }
    }
}

// The values themselves are not pinned, only their properties: they stay in range, repeat for the
// same pair of keys and change with either key. A different generator that keeps these rules would
// still pass.
TEST(CompileBinding, RandomSourcesStayInBoundsAndRepeatForEqualKeys)
{
    for (bool bipolar : {false, true})
    {
        SCOPED_TRACE(bipolar ? "bipolar" : "unipolar");
        DocumentFixture f = played_child(corvane_test::decimal_input(0.0f, -1.0f, 1.0f));
        f.instance_value(parent, played, target_input, ScalarValue::decimal(0.0f))
            .modulator(parent, modulator(1), corvane_test::random_modulator(1234, bipolar))
            .modulation(parent, target, Source::modulator(modulator(1)), 1.0f);
        const Document document = f.document();
        ClipContextHarness harness(document, parent, true);
        corvane::build::compile_patch(harness.context());
        const BindingResult value =
            corvane::build::compile_binding(harness.context(), target, instance_binding(document), nullptr);
        ASSERT_TRUE(value.ok());
        const std::optional<tarnel::program::Program> program =
            corvane_test::lower_and_compile(harness.finish(*value, ValueKind::decimal), {8, 48000.0f});
        ASSERT_TRUE(program);
        // Reuses one compiled program and changes only the two keys, so a difference between two
        // runs can come from nothing else.
        auto run = [&](std::int64_t trigger, std::int64_t instance)
        {
            ClipRunSetting setting;
            setting.block_frames = 8;
            setting.blocks = 1;
            setting.trigger_key = trigger;
            setting.instance_key = instance;
            return corvane_test::run_value(*program, setting);
        };
        std::vector<float> firsts;
        bool below_zero = false;
        // Several triggers are needed because one draw says little: the checks on negative values
        // and on distinct values after the loop look at all 24 together.
        for (std::int64_t trigger = 1; trigger <= 24; ++trigger)
        {
            const std::vector<float> values = run(trigger, 5);
            ASSERT_EQ(values.size(), 8u);
            for (float v : values)
            {
                EXPECT_GE(v, bipolar ? -1.0f : 0.0f);
                // The bound is the next f32 above 1, which leaves room for one rounding step at
                // the top of the range.
                EXPECT_LE(v, 1.0000001f);
                below_zero = below_zero || v < 0.0f;
            }
            EXPECT_EQ(run(trigger, 5), values);
            firsts.push_back(values[0]);
        }
        // Works in both directions: a unipolar source must never go below 0, and a bipolar one
        // must do so at least once over the 24 triggers, otherwise it would only be using half its
        // range.
        EXPECT_EQ(below_zero, bipolar);
        std::sort(firsts.begin(), firsts.end());
        // std::unique drops only neighbouring duplicates, hence the sort before it. The difference
        // is the number of distinct first samples, and more than 16 of 24 must differ, which
        // leaves room for a few equal draws.
        EXPECT_GT(std::unique(firsts.begin(), firsts.end()) - firsts.begin(), 16);
        // The instance key has to count as well, so that two instances started by the same trigger
        // do not move together.
        EXPECT_NE(run(1, 5), run(1, 6));
    }
}

// The head's length is held as a double but emitted as f32. Rounding to the nearest could make it
// shorter than it is, so it is rounded up; an exactly representable length such as 0.5 must stay
// unchanged.
TEST(ClipPosition, BuiltOnceWithTheOwnHeadRoundedUpToF32)
{
    struct HeadCase
    {
        const char* name;
        corvane::build::HeadDuration head;
        // The seconds literal the head becomes; none when no Fixed head is multiplied.
        std::optional<float> seconds;
    };
    // 0.7 lies between two f32s; the nearest is below it, the one taken above.
    const double seconds = 0.7;
    const float above = std::nextafter(0.7f, 1.0f);
    // Guards the premise of the 0.7 case. If the nearest f32 were not below the double, rounding
    // up and rounding to nearest would give the same literal and the case would prove nothing.
    ASSERT_LT(static_cast<double>(0.7f), seconds);
    const std::vector<HeadCase> cases = {
        {"zero", {corvane::build::HeadDuration::Zero{}}, std::nullopt},
        {"0.7 seconds", {corvane::build::HeadDuration::Fixed{seconds}}, above},
        {"an exact half second", {corvane::build::HeadDuration::Fixed{0.5}}, 0.5f},
    };
    const Document document = DocumentFixture().clip(parent, corvane_test::stack_core()).document();
    for (const HeadCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        ClipContextHarness harness(document, parent, true);
        // Set before compile_patch, because the patch prepares what the position needs from the
        // own head.
        harness.context().own_head = {test.head, false};
        corvane::build::compile_patch(harness.context());
        const tarnel::hir::ExprId position = corvane::build::clip_position(harness.context());
        // Taken after the first call. The second call must return the same expression and leave
        // this count as it is, which shows that the position is kept and not built again.
        const std::size_t expressions = harness.context().builder.exprs().size();
        EXPECT_EQ(corvane::build::clip_position(harness.context()), position);
        EXPECT_EQ(harness.context().builder.exprs().size(), expressions);
        EXPECT_EQ(count_named(harness.context().builder, "position"), 1u);
        // This name stands for the multiplied head, so it appears once for a Fixed head and not at
        // all for Zero.
        EXPECT_EQ(count_named(harness.context().builder, "own_head_dur_block"), test.seconds ? 1u : 0u);
        if (test.seconds)
        {
            // Searches all f32 literals for the exact value instead of looking at a given index,
            // so the test does not depend on the order in which the expressions are emitted.
            bool found = false;
            for (const tarnel::hir::Expr& expr : harness.context().builder.exprs())
                if (const auto* lit = expr.as<tarnel::hir::Literal>();
                    lit != nullptr && lit->value.element_type() == tarnel::data_type::PrimitiveType::f32)
                    found = found || lit->value.elements<float>()[0] == *test.seconds;
            EXPECT_TRUE(found);
            // Reading the Fixed alternative is valid here because only the Fixed rows set a
            // literal. The comparison is made in double, where the f32 is exact, so a literal even
            // one step too short would fail.
            EXPECT_GE(static_cast<double>(*test.seconds),
                      std::get<corvane::build::HeadDuration::Fixed>(test.head.value).seconds);
        }
        // The position counts from minus the body distance whatever the head.
        ClipRunSetting setting;
        setting.block_frames = 16;
        setting.blocks = 2;
        setting.body_dist = 3.0f;
        std::vector<float> expected;
        for (int k = 0; k < 32; ++k)
            expected.push_back(float(k) - 3.0f);
        // Converts the position to f32 for the run, whose samples are floats. It is added after
        // the counts above, since it puts new expressions into the same builder.
        const tarnel::hir::ExprId narrowed = harness.context().builder.let_named_in_body(
            tarnel::hir::Ty::scalar(tarnel::data_type::PrimitiveType::f32, tarnel::data_type::Timing::stream),
            harness.context().builder.push_expr(tarnel::hir::Cast{
                tarnel::hir::Atom{tarnel::data_type::PrimitiveType::f32, std::nullopt}, position}),
            "position_f32");
        EXPECT_EQ(corvane_test::run_value(harness.finish(narrowed, ValueKind::decimal), setting), expected);
    }
}

// Covers a head whose length comes from a function at run time. The caller is built first and the
// function it calls is added to the module afterwards, so the id and the parameter order must
// match on both sides.
TEST(ClipPosition, AHeadFunctionIsCalledWithTheClipsInputs)
{
    using tarnel::data_type::PrimitiveType;
    using tarnel::data_type::Timing;
    using tarnel::hir::Ty;
    const Ty f32s = Ty::scalar(PrimitiveType::f32, Timing::stream);
    const tarnel::hir::FunctionId head_function(2);
    const Document document =
        DocumentFixture()
            .clip(parent, corvane_test::stack_core())
            .input(parent, source_input(1), corvane_test::decimal_input(0.0f, 0.0f, 1.0f))
            .input(parent, source_input(2), corvane_test::decimal_input(0.0f, 0.0f, 9.0f))
            .document();
    ClipContextHarness harness(document, parent, true);
    // The list holds positions among the clip's inputs, counted from 0, so 1 selects the second
    // input. Only the selected inputs are passed on, which is why the head function below takes
    // one input and not two.
    harness.context().own_head = {{corvane::build::HeadDuration::Unbounded{{1}, head_function}}, false};
    corvane::build::compile_patch(harness.context());
    const tarnel::hir::ExprId position = corvane::build::clip_position(harness.context());
    // The seconds returned by the call are bound once and shared, as the position itself is.
    EXPECT_EQ(count_named(harness.context().builder, "own_head_seconds"), 1u);
    const tarnel::hir::ExprId narrowed = harness.context().builder.let_named_in_body(
        f32s,
        harness.context().builder.push_expr(
            tarnel::hir::Cast{tarnel::hir::Atom{PrimitiveType::f32, std::nullopt}, position}),
        "position_f32");
    tarnel::hir::HirModule module = harness.finish(narrowed, ValueKind::decimal);

    // The head function: the negated distance, the keys, the tempo and the second input; its seconds are that
    // input.
    tarnel::hir::HirBuilder head("head", {f32s});
    // The parameters have to be added in the order in which the call passes them: the distance,
    // the two keys, the tempo and then the selected inputs. Leaving one out or swapping two of the
    // same type would give the head the wrong values.
    head.add_param(f32s, "own_neg_distance");
    head.add_param(Ty::scalar(PrimitiveType::i64, Timing::stream), "trigger_key");
    head.add_param(Ty::scalar(PrimitiveType::i64, Timing::stream), "instance_key");
    head.add_param(f32s, "tempo");
    const tarnel::hir::ExprId input = head.add_param(f32s, "second_input");
    // The function is declared and then defined under the id that the own head names. Without it
    // the module would hold a call to a function that does not exist.
    module.declare_function(head_function);
    module.define_function(head_function, std::move(head).finish({input}));

    ClipRunSetting setting;
    setting.block_frames = 16;
    setting.blocks = 2;
    setting.body_dist = 3.0f;
    // One value for each declared input, in order. The second is the one the head returns as its
    // seconds, a thousandth of a second.
    setting.inputs = {Scalar::f32(0.5f), Scalar::f32(0.001f)};
    std::vector<float> expected;
    for (int k = 0; k < 32; ++k)
        expected.push_back(float(k) - 3.0f);
    // The head does not shift the count: the first frame is still -3 and the last of the 32 is 28,
    // as with the fixed heads.
    EXPECT_EQ(corvane_test::run_value(module, setting), expected);
}

// Goes over the filter's own list of parameters instead of naming some, so a parameter added to
// the device is tested without a change here.
TEST(DeviceParamDepth, DepthsInTheParametersUnitLiteralOrLive)
{
    using clip::mixer::device::Device;
    using clip::mixer::device::DeviceKind;
    const Device filter(DeviceKind::filter);
    const Document document = DocumentFixture().clip(parent, corvane_test::stack_core()).document();
    std::size_t scalable = 0;
    for (std::string_view key_text : Device::param_keys(DeviceKind::filter))
    {
        const DeviceParamId key = DeviceParamId::checked(key_text);
        const std::optional<float> scaled = filter.scale_depth(key, 0.5f);
        // Parameters without a scaled depth are skipped, since asking for their depth is a broken
        // invariant that stops the process.
        if (!scaled)
            continue;
        ++scalable;
        SCOPED_TRACE(key_text);
        const InputPath path{InputPath::DeviceParam{{id_with<ChannelId>(1, 1), id_with<StepId>(2, 2), key}}};
        const clip::modulation::ModulationSource modulation{
            Source::modulator(modulator(1)), {clip::modulation::ModulationMapping::Number{0.5f}}};
        ClipContextHarness fixed(document, parent, true);
        const std::optional<tarnel::hir::ExprId> literal =
            corvane::build::device_param_depth(fixed.context(), filter, key, path, modulation);
        // With fixed values a scaled depth of exactly 1 gives no expression at all, as multiplying
        // by it would change nothing. Callers therefore have to read an empty result as a depth of
        // 1, not as a missing one. The test is on the scaled depth, not on the 0.5 that is stored.
        if (*scaled == 1.0f)
            EXPECT_FALSE(literal);
        else
        {
            ASSERT_TRUE(literal);
            const auto* lit = fixed.context().builder.exprs()[literal->index()].as<tarnel::hir::Literal>();
            ASSERT_NE(lit, nullptr);
            EXPECT_EQ(lit->value.elements<float>()[0], *scaled);
        }
        EXPECT_TRUE(fixed.context().live_parameters.empty());

        ClipContextHarness live(document, parent, false);
        // A live depth always needs its expression, even at 1, because the parameter can be
        // changed later without a new compile.
        ASSERT_TRUE(corvane::build::device_param_depth(live.context(), filter, key, path, modulation));
        ASSERT_EQ(live.context().live_parameters.size(), 1u);
        // The parameter's default is the depth already scaled to the device's unit. Whoever sets
        // it later has to scale the new depth in the same way.
        EXPECT_EQ(live.context().live_parameters[0].second, Scalar::f32(*scaled));
        EXPECT_EQ(live.context().depth_parameters.at({path, parent, modulation.source}),
                  live.context().live_parameters[0].first);
    }
    // Without this the test would pass unnoticed if scale_depth gave nothing for any parameter and
    // the loop skipped them all.
    EXPECT_GT(scalable, 0u);
}

// Follows the inputs from the document to the compiled function: their defaults, their order and
// the names of their parameters. The build goes through compile_document, not through the harness.
TEST(CompileClip, InputsBecomeParametersWithTheirDefaults)
{
    const ClipInputId named = id_with<ClipInputId>(0x3f2a9c1b00004000ull, 0x8000000000000001ull);
    const ClipInputId unnamed = id_with<ClipInputId>(0x3f2a9c1b00004000ull, 0x8000000000000002ull);
    // The name has capitals and a space, so it shows the conversion: `Cut Off` becomes the
    // parameter `cut_off`. The other two inputs have no name and fall back to one made from their
    // id.
    Input cut_off = corvane_test::decimal_input(0.5f, 0.0f, 1.0f);
    cut_off.name = "Cut Off";
    DocumentFixture f;
    f.clip(parent, corvane_test::stack_core())
        .input(parent, named, cut_off)
        .input(parent, unnamed, corvane_test::integer_input(-3, -10, 10))
        .input(parent, source_input(3), corvane_test::bool_input(true));
    corvane::build::BuildState state;
    auto build = corvane::build::compile_document(f.document(), state);
    ASSERT_TRUE(build.ok());
    // The order is that in which the inputs were added, not that of their ids: the bool input
    // comes last although its id is the smallest of the three. A caller supplying values by
    // position relies on this.
    EXPECT_EQ(build->input_defaults.at(parent),
              (std::vector<Scalar>{Scalar::f32(0.5f), Scalar::i32(-3), Scalar::boolean(true)}));
    const tarnel::hir::HirFunction& function = *build->hir.function(corvane::build::clip_function_id(parent));
    std::vector<std::string> names;
    for (tarnel::hir::VarId var : function.params)
        names.push_back(*function.variables[var.index()].name);
    // Four fixed parameters come before the inputs, so the first input is at index 4. An unnamed
    // input is called `input_` followed by its id in hexadecimal, split into groups of 8, 4, 4, 4
    // and 12 digits by underscores.
    EXPECT_EQ(names, (std::vector<std::string>{"body_dist", "trigger_key", "instance_key", "tempo", "cut_off",
                                               "input_3f2a9c1b_0000_4000_8000_000000000002",
                                               "input_00000000_0000_0051_0000_000000000003"}));
    const corvane_test::ClipRun run = corvane_test::run_clip(*build, parent, ClipRunSetting{});
    EXPECT_EQ(run.blocks.size(), 4u);
}

// Gives each core kind in the table the same two modulations on each of its listed inputs and
// checks that the whole clip still compiles and runs. The samples are not compared.
TEST(CompileClip, EveryCoreKindWithModulatedCoreInputsBuildsAndRuns)
{
    using namespace clip::core;
    const ClipId leaf = id_with<ClipId>(0xd, 1);
    const ModulatorId wave = modulator(1);
    const ModulatorId noise = modulator(2);
    struct KindCase
    {
        const char* name;
        AnyClipCore core;
        // The ids as the core itself names them. A random choice has one weight per option, and
        // its input ids contain the instance's id, so they are built from the same constants as
        // the core.
        std::vector<std::string> inputs;
    };
    const InstanceId option_a = id_with<InstanceId>(0x0b, 1);
    const InstanceId option_b = id_with<InstanceId>(0x0b, 2);
    std::vector<KindCase> cases;
    cases.push_back(
        {"choice by selection", AnyClipCore(choice::ChoiceCore{{option_a, option_b}, {}}), {"selection"}});
    cases.push_back({"choice at random",
                     AnyClipCore(choice::ChoiceCore{{option_a, option_b}, {choice::ChoiceMode::Random{7}}}),
                     {"weight:" + option_a.to_string(), "weight:" + option_b.to_string()}});
    cases.push_back(
        {"loop by count", AnyClipCore(loop::LoopCore{option_a, loop::LoopMode::count}), {"count"}});
    cases.push_back({"notes", AnyClipCore(*notes::NotesCore::create({0})), {"bpm"}});
    cases.push_back({"timeline", AnyClipCore(*timeline::Timeline::create({0})), {"bpm"}});
    for (const KindCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        DocumentFixture f;
        f.clip(leaf, corvane_test::stack_core()).clip(parent, test.core);
        // Notes and timeline are built here without child clips, so they get no instances. The
        // others get both options, even the loop, which refers only to the first. Comparing with a
        // std::string makes this a comparison of the text and not of the pointers.
        if (test.name != std::string("notes") && test.name != std::string("timeline"))
            f.instance(parent, option_a, leaf).instance(parent, option_b, leaf);
        f.modulator(parent, wave, corvane_test::lfo(3.0f, true))
            .modulator(parent, noise, corvane_test::random_modulator(11, false));
        for (const std::string& input : test.inputs)
        {
            const InputPath path{InputPath::CoreInput{CoreInputId::checked(input)}};
            // Two modulations on one input, from sources of different sorts, so the build has to
            // sum them and each needs a depth parameter of its own.
            f.modulation(parent, path, Source::modulator(wave), 2.0f)
                .modulation(parent, path, Source::modulator(noise), 0.5f);
        }
        corvane::build::BuildState state;
        auto build = corvane::build::compile_document(f.document(), state);
        ASSERT_TRUE(build.ok()) << build.error().message();
        // A clip with a problem is left out while the build itself still succeeds, so build.ok()
        // alone would not show that this clip was compiled.
        EXPECT_TRUE(build->left_out.empty());
        // One depth for each pair of source and input: the random choice has two inputs and so
        // expects 4, the other kinds 2.
        EXPECT_EQ(build->depth_params->size(), 2 * test.inputs.size());
        // Only the LFO has a rate to expose, and it is counted once however many inputs it
        // modulates.
        EXPECT_EQ(build->modulator_params->size(), 1u);
        ClipRunSetting setting;
        setting.blocks = 2;
        EXPECT_EQ(corvane_test::run_clip(*build, parent, setting).blocks.size(), 2u);
    }
}

// Neither source is ever added to the document, so the connection points at nothing. Such a
// document must not fail the build or stop the process; the clip that holds the connection is left
// out with a reason.
TEST(CompileClip, AModulationWhoseSourceIsGoneLeavesTheClipOut)
{
    const Source gone_input = Source::input(source_input(9));
    const Source gone_modulator = Source::modulator(modulator(9));
    struct GoneCase
    {
        const char* name;
        bool as_base;
        Source source;
    };
    // Both ways of using a source are covered, and each with a different sort: an input as
    // modulation and a modulator as base.
    for (const GoneCase& test :
         std::vector<GoneCase>{{"a modulation source", false, gone_input}, {"a base", true, gone_modulator}})
    {
        SCOPED_TRACE(test.name);
        DocumentFixture f = played_child(corvane_test::decimal_input(0.0f, 0.0f, 1.0f));
        if (test.as_base)
            f.base(parent, target, test.source);
        else
            f.modulation(parent, target, test.source, 0.5f);
        corvane::build::BuildState state;
        auto build = corvane::build::compile_document(f.document(), state);
        ASSERT_TRUE(build.ok());
        ASSERT_EQ(build->left_out.size(), 1u);
        // The reason has to carry the missing source itself, so that the message can point to the
        // broken connection and not just to the clip.
        EXPECT_EQ(build->left_out.at(parent),
                  corvane::build::LeaveOutReason{corvane::build::LeaveOutReason::Issue{
                      DocumentIssue{DocumentIssue::DanglingSource{test.source}}}});
        // The child has no broken connection of its own, so it is still compiled although the
        // parent that plays it is not.
        EXPECT_TRUE(build->clip_functions.contains(child));
    }
}

} // namespace build_clip_compiler_test
