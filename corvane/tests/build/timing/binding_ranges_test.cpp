// Bindings evaluated over ranges: constants, bases of every kind, mappings of both signs, integer rounding,
// the keys that are kept or drawn anew, flags folded by AND, dangling sources in their order, and the source
// ranges of inputs and the tempo.

#include "corvane/src/build/timing/binding_ranges.h"

#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/document.h"
#include "corvane/tests/build/support/document_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace build_timing_binding_ranges_test
{

using namespace corvane::build::timing;
using namespace corvane::document;
using corvane::build::DecimalRange;
using corvane::build::IntegerRange;
using corvane::build::ValueBinding;
using corvane_test::id_with;

// Resolves hand-made bindings against one small document and compares the ranges, keys, flags and
// issues that come back. range_cases is a table whose entries build a binding from the clip and
// carry the number input's range and the tempo as data; the first test runs them all through
// resolve_binding_range. The caller's serial counter is passed by reference and moves on when a
// new Varying key is drawn, so it is checked along with the keys. The later tests call
// source_range, holds_source and the core input functions directly, with the same helpers.
const ClipId clip_id = id_with<ClipId>(1, 1);
const ClipInputId number_input = id_with<ClipInputId>(2, 1);
const ClipInputId flag_sometimes = id_with<ClipInputId>(2, 2);
const ClipInputId flag_never = id_with<ClipInputId>(2, 3);
const ClipInputId flag_always = id_with<ClipInputId>(2, 4);
const ClipInputId flat_input = id_with<ClipInputId>(2, 5);
const ClipInputId bipolar_input = id_with<ClipInputId>(2, 6);
// Neither declared in document() nor given a value in values(), so a source that names it dangles.
const ClipInputId missing_input = id_with<ClipInputId>(2, 9);
const ModulatorId unipolar_lfo = id_with<ModulatorId>(3, 1);
const ModulatorId bipolar_random = id_with<ModulatorId>(3, 2);
// Left out of document() on purpose, as the modulator counterpart of missing_input.
const ModulatorId missing_modulator = id_with<ModulatorId>(3, 9);
// Passed for each binding in the table whatever its target kind; it comes back as part of the
// Varying keys.
const InputPath path{InputPath::CoreInput{CoreInputId::checked("count")}};
const Source tempo_source = Source::context(clip::context::ContextKind::tempo);
// values() gives number_input this key, so a case can tell a key that was passed on from one newly
// drawn.
const ValueKey input_key{ValueKey::RootInput{clip_id, number_input}};

Document document()
{
    // number_input is declared over 0 to 10 and flat_input over a range of no width. bipolar_input
    // has its ends written as 4, then -4; the expected results still take -4 as the lower end,
    // which normalises to -1.
    return corvane_test::DocumentFixture()
        .clip(clip_id, corvane_test::stack_core())
        .input(clip_id, number_input, corvane_test::decimal_input(0.0f, 0.0f, 10.0f))
        .input(clip_id, flag_sometimes, corvane_test::bool_input(false))
        .input(clip_id, flag_never, corvane_test::bool_input(false))
        .input(clip_id, flag_always, corvane_test::bool_input(true))
        .input(clip_id, flat_input, corvane_test::decimal_input(3.0f, 3.0f, 3.0f))
        .input(clip_id, bipolar_input, corvane_test::decimal_input(0.0f, 4.0f, -4.0f, true))
        .modulator(clip_id, unipolar_lfo, corvane_test::lfo(1.0f, false))
        .modulator(clip_id, bipolar_random, corvane_test::random_modulator(5, true))
        .document();
}

// The two parameters set the range of number_input alone. The other inputs stay fixed, and the
// flags' reaches are given here independently of their declared defaults: flag_sometimes is
// declared false like flag_never.
InputValues values(double number_lo, double number_hi)
{
    return {{number_input, {ResolvedValue::Number{{input_key, number_lo, number_hi}}}},
            {flag_sometimes, {ResolvedValue::Flag{Reach::sometimes}}},
            {flag_never, {ResolvedValue::Flag{Reach::never}}},
            {flag_always, {ResolvedValue::Flag{Reach::always}}},
            {flat_input, {ResolvedValue::Number{{{ValueKey::Constant{3.0}}, 3.0, 3.0}}}},
            {bipolar_input, {ResolvedValue::Number{{{ValueKey::Constant{0.0}}, 0.0, 0.0}}}}};
}

// The depth multiplies the normalised source, not its raw value, and the product is added to the
// binding's base or stored value.
clip::modulation::ModulationSource number(Source source, float depth)
{
    return {source, {clip::modulation::ModulationMapping::Number{depth}}};
}
// A flag mapping has no depth: its source is simply folded into the result by AND.
clip::modulation::ModulationSource flag(Source source)
{
    return {source, {clip::modulation::ModulationMapping::Bool{}}};
}

// Without a range argument nothing clamps the value. Base and base kind stay empty, so the stored
// value counts until based() sets them.
ValueBinding decimal(float stored, corvane::build::ValueRange range = std::monostate{})
{
    return {ScalarValue::decimal(stored), {}, range, ValueKind::decimal, std::nullopt, std::nullopt};
}

// What a case expects: a number range with its key (none: a new Varying key), a flag, or an issue.
struct Expected
{
    std::variant<std::pair<double, double>, Reach, DocumentIssue> value;
    // Read for number ranges only; the test moves on to the next case before it would look at the
    // key of a flag or an issue.
    std::optional<ValueKey> key;
};

struct RangeCase
{
    const char* name;
    // A function rather than a ready binding, because the kind of a base has to be looked up in
    // the clip, which exists only once the test has built its document.
    std::function<ValueBinding(const clip::Clip&)> binding;
    Expected expected;
    // The defaults serve the cases that do not depend on number_input or the tempo, so most
    // entries can stop after the expected result.
    std::pair<double, double> number_value = {5.0, 5.0};
    ResolvedValue tempo = {ResolvedValue::Number{{{ValueKey::RootTempo{clip_id}}, 120.0, 120.0}}};
};

// Sets base and base_kind together, as the kind is derived from the source and the clip's
// declarations. It works on its own copy of the binding.
ValueBinding based(ValueBinding binding, const clip::Clip& clip, Source base)
{
    binding.base = base;
    binding.base_kind = base.value_kind(clip);
    return binding;
}

std::vector<RangeCase> range_cases()
{
    using Range = std::pair<double, double>;
    // Accepts a stored value of either number kind. With bounds 0 to 2, a stored 3.7 rounds to 4
    // and is then clamped to 2; an input base of 1.4 to 2.5 rounds to 1 to 3 and is clamped to 1
    // to 2. The cases capture this lambda by copy, since they outlive the call that builds the
    // table.
    auto integer_target = [](std::int32_t min, std::int32_t max, ScalarValue stored) {
        return ValueBinding{stored,       {},          IntegerRange{min, max}, ValueKind::integer,
                            std::nullopt, std::nullopt};
    };
    const DocumentIssue dangling_modulator{
        DocumentIssue::DanglingSource{Source::modulator(missing_modulator)}};
    const DocumentIssue dangling_input{DocumentIssue::DanglingSource{Source::input(missing_input)}};
    return {
        {"a decimal constant clamped by decimal bounds",
         [](const clip::Clip&) {
             // The key carries the clamped value 1, not the stored 3.5, and both ends of the range
             // are that same number.
             return decimal(3.5f, DecimalRange{0.0f, 1.0f});
         },
         {Range{1.0, 1.0}, ValueKey{ValueKey::Constant{1.0}}}},
        {"a decimal constant on an integer target rounds, then clamps",
         [=](const clip::Clip&) { return integer_target(0, 2, ScalarValue::decimal(3.7f)); },
         {Range{2.0, 2.0}, ValueKey{ValueKey::Constant{2.0}}}},
        {"5.5 on an integer target 0..10 rounds half away from zero",
         [=](const clip::Clip&) { return integer_target(0, 10, ScalarValue::decimal(5.5f)); },
         {Range{6.0, 6.0}, ValueKey{ValueKey::Constant{6.0}}}},
        {"an integer constant clamped in integers",
         [=](const clip::Clip&) { return integer_target(0, 10, ScalarValue::integer(-3)); },
         {Range{0.0, 0.0}, ValueKey{ValueKey::Constant{0.0}}}},
        {"a negative depth swaps the source's ends",
         [](const clip::Clip&)
         {
             // The LFO covers 0 to 1, so a depth of -2 gives -2 to 0, and adding 0.5 gives -1.5 to
             // 0.5. The lower end lies outside the target's 0 to 1: the range of a modulated value
             // is reported before clamping.
             ValueBinding binding = decimal(0.5f, DecimalRange{0.0f, 1.0f});
             binding.modulations = {number(Source::modulator(unipolar_lfo), -2.0f)};
             return binding;
         },
         {Range{-1.5, 0.5}, std::nullopt}},
        {"a positive depth on the normalised input",
         [](const clip::Clip&)
         {
             // 2 to 3 on a declared range of 0 to 10 normalises to 0.2 to 0.3; times 2 and added
             // to 1 this gives 1.4 to 1.6.
             ValueBinding binding = decimal(1.0f);
             binding.modulations = {number(Source::input(number_input), 2.0f)};
             return binding;
         },
         {Range{1.4, 1.6}, std::nullopt},
         {2.0, 3.0}},
        {"an integer target on an input base rounds, then clamps",
         [=](const clip::Clip& clip)
         { return based(integer_target(0, 2, ScalarValue::integer(0)), clip, Source::input(number_input)); },
         {Range{1.0, 2.0}, std::nullopt},
         {1.4, 2.5}},
        {"a bipolar random base before clamping",
         [](const clip::Clip& clip) { return based(decimal(0.0f), clip, Source::modulator(bipolar_random)); },
         {Range{-1.0, 1.0000001192092896}, std::nullopt}},
        {"a tempo base is clamped into 20..999 and draws a new key",
         [](const clip::Clip& clip) { return based(decimal(0.0f), clip, tempo_source); },
         {Range{20.0, 999.0}, std::nullopt},
         {5.0, 5.0},
         {ResolvedValue::Number{{{ValueKey::RootTempo{clip_id}}, 10.0, 2000.0}}}},
        {"a tempo passed on keeps its key",
         [](const clip::Clip& clip) { return based(decimal(0.0f), clip, tempo_source); },
         {Range{120.0, 120.0}, ValueKey{ValueKey::RootTempo{clip_id}}}},
        {"a mapping from the tempo adds (bpm - 20) / 979",
         [](const clip::Clip&)
         {
             // 509.5 bpm gives 489.5 / 979 = 0.5. The key is new although both ends are equal,
             // because a mapped value is no longer the tempo itself.
             ValueBinding binding = decimal(0.0f);
             binding.modulations = {number(tempo_source, 1.0f)};
             return binding;
         },
         {Range{0.5, 0.5}, std::nullopt},
         {5.0, 5.0},
         {ResolvedValue::Number{{{ValueKey::RootTempo{clip_id}}, 509.5, 509.5}}}},
        {"an input passed on unchanged keeps its key",
         [](const clip::Clip& clip) {
             // The bounds 0 to 10 contain 2 to 3, so clamping changes nothing and the value is
             // still the input's own.
             return based(decimal(0.0f, DecimalRange{0.0f, 10.0f}), clip, Source::input(number_input));
         },
         {Range{2.0, 3.0}, input_key},
         {2.0, 3.0}},
        {"an input narrowed by the target's bounds draws a new key",
         [](const clip::Clip& clip) {
             // Clamping moves the upper end from 3 to 2.5, so the result can differ from the input
             // and may not share its key.
             return based(decimal(0.0f, DecimalRange{0.0f, 2.5f}), clip, Source::input(number_input));
         },
         {Range{2.0, 2.5}, std::nullopt},
         {2.0, 3.0}},
        {"a decimal input on an integer target draws a new key even unchanged",
         [](const clip::Clip& clip)
         {
             // Only the target kind changes and there are no bounds. The ends 2 and 3 are whole
             // already, but a value between them, such as 2.4, would be rounded, so the input's
             // key would no longer describe the result.
             ValueBinding binding = based(decimal(0.0f), clip, Source::input(number_input));
             binding.target_kind = ValueKind::integer;
             return binding;
         },
         {Range{2.0, 3.0}, std::nullopt},
         {2.0, 3.0}},
        {"a flat input normalises to 0",
         [](const clip::Clip&)
         {
             // The declared range has no width to divide by, so the normalised value is taken as 0
             // and the depth of 5 adds nothing: 1 + 5 × 0 = 1.
             ValueBinding binding = decimal(1.0f);
             binding.modulations = {number(Source::input(flat_input), 5.0f)};
             return binding;
         },
         {Range{1.0, 1.0}, std::nullopt}},
        {"a bipolar input in the middle of its range normalises to 0",
         [](const clip::Clip&)
         {
             // A bipolar input normalises to -1 to 1, so 0 within -4 to 4 gives 0 and the result
             // stays 1. Normalised to 0 to 1 it would give 0.5, and the result would be 3.5.
             ValueBinding binding = decimal(1.0f);
             binding.modulations = {number(Source::input(bipolar_input), 5.0f)};
             return binding;
         },
         {Range{1.0, 1.0}, std::nullopt}},
        {"flags: always AND sometimes AND never is never",
         [](const clip::Clip& clip)
         {
             // Written out in full because decimal() fixes the target kind. One source that is
             // never true settles the result, whatever the others reach.
             ValueBinding binding{
                 ScalarValue::boolean(false), {},          std::monostate{}, ValueKind::bool_,
                 Source::input(flag_always),  std::nullopt};
             binding.base_kind = binding.base->value_kind(clip);
             binding.modulations = {flag(Source::input(flag_sometimes)), flag(Source::input(flag_never))};
             return binding;
         },
         {Reach::never, std::nullopt}},
        {"flags: sometimes AND always is sometimes",
         [](const clip::Clip& clip)
         {
             // The base replaces the stored value: were the stored false folded in as well, the
             // result would be never instead of sometimes.
             ValueBinding binding{
                 ScalarValue::boolean(false),   {},          std::monostate{}, ValueKind::bool_,
                 Source::input(flag_sometimes), std::nullopt};
             binding.base_kind = binding.base->value_kind(clip);
             binding.modulations = {flag(Source::input(flag_always))};
             return binding;
         },
         {Reach::sometimes, std::nullopt}},
        {"flags: a true constant takes its sources",
         [](const clip::Clip&)
         {
             // Without a base the stored value takes part in the AND. True is neutral there, so
             // the mapped source alone decides.
             ValueBinding binding{ScalarValue::boolean(true), {},           std::monostate{},
                                  ValueKind::bool_,           std::nullopt, std::nullopt};
             binding.modulations = {flag(Source::input(flag_sometimes))};
             return binding;
         },
         {Reach::sometimes, std::nullopt}},
        {"a dangling base is reported before a dangling mapping",
         [](const clip::Clip& clip)
         {
             // Both sources are missing and a single issue comes back, so the order in which they
             // are looked up decides which one is reported.
             ValueBinding binding = based(decimal(0.0f), clip, Source::modulator(missing_modulator));
             binding.modulations = {number(Source::input(missing_input), 1.0f)};
             return binding;
         },
         {dangling_modulator, std::nullopt}},
        {"a dangling mapping",
         [](const clip::Clip&)
         {
             // The first mapping resolves and the second does not: one good source does not hide a
             // later dangling one.
             ValueBinding binding = decimal(0.0f);
             binding.modulations = {number(Source::modulator(unipolar_lfo), 1.0f),
                                    number(Source::input(missing_input), 1.0f)};
             return binding;
         },
         {dangling_input, std::nullopt}},
        {"a dangling flag source",
         [](const clip::Clip&)
         {
             // Flag bindings report a missing source just as number bindings do; it is not taken
             // as a flag that is never true.
             ValueBinding binding{ScalarValue::boolean(true), {},           std::monostate{},
                                  ValueKind::bool_,           std::nullopt, std::nullopt};
             binding.modulations = {flag(Source::input(missing_input))};
             return binding;
         },
         {dangling_input, std::nullopt}},
    };
}

TEST(ResolveBindingRange, RangesKeysFlagsAndDanglingSources)
{
    // Kept in a local for the whole test, since the clip is held by reference into it.
    const Document doc = document();
    const clip::Clip& clip = doc.clips.at(clip_id);
    for (const RangeCase& test : range_cases())
    {
        SCOPED_TRACE(test.name);
        // Set anew for each case, and not to 0, so that the expected key proves the caller's
        // counter was used.
        std::uint32_t serial = 7;
        const ResolvedOrIssue got =
            resolve_binding_range(clip_id, clip, values(test.number_value.first, test.number_value.second),
                                  test.tempo, test.binding(clip), path, serial);
        // Handled first because a failed result holds no value to read.
        if (const auto* issue = std::get_if<DocumentIssue>(&test.expected.value))
        {
            ASSERT_FALSE(got.ok());
            EXPECT_EQ(got.error(), *issue);
            continue;
        }
        ASSERT_TRUE(got.ok());
        if (const auto* reach = std::get_if<Reach>(&test.expected.value))
        {
            EXPECT_EQ(*got, (ResolvedValue{ResolvedValue::Flag{*reach}}));
            continue;
        }
        const auto& range = std::get<std::pair<double, double>>(test.expected.value);
        const auto* number_value = std::get_if<ResolvedValue::Number>(&got->value);
        // Stops here if a flag came back where a number was expected, before the pointer is
        // followed.
        ASSERT_NE(number_value, nullptr);
        // This comparison allows four units in the last place of a double, which is tight enough
        // to tell the upper end expected of the bipolar random base, 1 + 2^-23, from 1.
        EXPECT_DOUBLE_EQ(number_value->range.min, range.first);
        EXPECT_DOUBLE_EQ(number_value->range.max, range.second);
        if (test.expected.key)
        {
            EXPECT_EQ(number_value->range.key, *test.expected.key);
            // A kept key or a constant must not use up a serial number.
            EXPECT_EQ(serial, 7u);
        }
        else
        {
            // The key takes the counter's value from before the step: 7 goes into the key and 8 is
            // left for the next one.
            EXPECT_EQ(number_value->range.key, (ValueKey{ValueKey::Varying{path, clip_id, 7}}));
            EXPECT_EQ(serial, 8u);
        }
    }
}

TEST(ResolveBindingRange, EveryResolveOfAMappedBindingDrawsANewKey)
{
    const Document doc = document();
    const clip::Clip& clip = doc.clips.at(clip_id);
    ValueBinding binding = decimal(0.0f);
    // One mapping is enough to make the value Varying.
    binding.modulations = {number(Source::modulator(unipolar_lfo), 1.0f)};
    std::uint32_t serial = 0;
    const ResolvedValue tempo{ResolvedValue::Number{{{ValueKey::RootTempo{clip_id}}, 120.0, 120.0}}};
    const ResolvedOrIssue first =
        resolve_binding_range(clip_id, clip, values(0, 0), tempo, binding, path, serial);
    const ResolvedOrIssue second =
        resolve_binding_range(clip_id, clip, values(0, 0), tempo, binding, path, serial);
    ASSERT_TRUE(first.ok() && second.ok());
    // Both calls get the same arguments and so the same range of 0 to 1; what sets the results
    // apart is the key, with serial 0 in the first and 1 in the second.
    EXPECT_NE(*first, *second);
    EXPECT_EQ(serial, 2u);
}

TEST(SourceRange, RawClampedToTheDeclarationAndNormalised)
{
    const Document doc = document();
    const clip::Clip& clip = doc.clips.at(clip_id);
    const ResolvedValue tempo{ResolvedValue::Number{{{ValueKey::RootTempo{clip_id}}, 10.0, 2000.0}}};
    // The first two numbers are the raw ends after clamping, the last two the same ends
    // normalised. -1 to 5 is cut to 0 to 5 by the declaration, and on 0 to 10 that is 0 to 0.5.
    EXPECT_EQ(source_range(values(-1.0, 5.0), tempo, clip, Source::input(number_input)),
              (SourceRange{0.0, 5.0, 0.0, 0.5}));
    EXPECT_EQ(source_range(values(0, 0), tempo, clip, Source::input(flat_input)),
              (SourceRange{3.0, 3.0, 0.0, 0.0}));
    // values() gives this input 0, so its entry is overwritten with the declared lower end, which
    // must normalise to -1 and not to 0.
    InputValues at_minimum = values(0, 0);
    at_minimum.at(bipolar_input) = {ResolvedValue::Number{{{ValueKey::Constant{0.0}}, -4.0, -4.0}}};
    EXPECT_EQ(source_range(at_minimum, tempo, clip, Source::input(bipolar_input)),
              (SourceRange{-4.0, -4.0, -1.0, -1.0}));
    // The tempo has no declaration in the clip; its fixed limits cut 10 to 2000 down to 20 to 999,
    // which fills the whole normalised range.
    EXPECT_EQ(source_range(values(0, 0), tempo, clip, tempo_source), (SourceRange{20.0, 999.0, 0.0, 1.0}));
    // From here on there is no number range to give: a modulator has no entry among the input
    // values, a flag is no number, the missing input is not declared, and the last tempo is passed
    // as a flag.
    EXPECT_FALSE(source_range(values(0, 0), tempo, clip, Source::modulator(unipolar_lfo)));
    EXPECT_FALSE(source_range(values(0, 0), tempo, clip, Source::input(flag_always)));
    EXPECT_FALSE(source_range(values(0, 0), tempo, clip, Source::input(missing_input)));
    EXPECT_FALSE(source_range(values(0, 0), {ResolvedValue::Flag{Reach::always}}, clip, tempo_source));
    // Asks only whether the source exists, not whether it has a range: the LFO is held although
    // source_range gives nothing for it. The tempo is held without being declared.
    EXPECT_TRUE(holds_source(clip, tempo_source));
    EXPECT_TRUE(holds_source(clip, Source::modulator(unipolar_lfo)));
    EXPECT_FALSE(holds_source(clip, Source::modulator(missing_modulator)));
    EXPECT_FALSE(holds_source(clip, Source::input(missing_input)));
}

TEST(ResolveCoreInput, ARecordedIssueComesFirst)
{
    const InstanceId layer = id_with<InstanceId>(4, 1);
    const ClipId child = id_with<ClipId>(5, 5);
    // The input that switches a layer on is named after the text of the layer's instance id, so it
    // has to be put together from the id used in the document below.
    const CoreInputId enabled = CoreInputId::checked("enabled:" + layer.to_string());
    // The enabled input is bound to flag_never, so without a recorded issue it resolves cleanly,
    // and an error can come only from the issues passed in.
    const Document doc = corvane_test::DocumentFixture()
                             .clip(child, corvane_test::stack_core())
                             .clip(clip_id, corvane_test::stack_core())
                             .instance(clip_id, layer, child)
                             .input(clip_id, flag_never, corvane_test::bool_input(false))
                             .modulation(clip_id, InputPath{InputPath::CoreInput{enabled}},
                                         Source::input(flag_never), std::nullopt)
                             .document();
    const clip::Clip& clip = doc.clips.at(clip_id);
    const InputValues inputs = {{flag_never, {ResolvedValue::Flag{Reach::never}}}};
    // The control case: with no issues the binding is followed to the input and gives its reach.
    EXPECT_EQ(*resolve_core_flag(clip, inputs, enabled, {}), Reach::never);
    // The instance does exist in the document, so resolving the binding could not produce this
    // issue by itself.
    const DocumentIssue recorded{DocumentIssue::DanglingInstanceRef{layer}};
    // Issues are looked up by input path, so the entry must use the same path as the binding it
    // belongs to.
    const BindingIssues issues{{InputPath{InputPath::CoreInput{enabled}}, recorded}};
    EXPECT_EQ(resolve_core_flag(clip, inputs, enabled, issues).error(), recorded);
    std::uint32_t serial = 0;
    // Bundles the input values and the tempo, which resolve_binding_range takes as separate
    // arguments.
    const InputContext context{inputs,
                               {ResolvedValue::Number{{{ValueKey::RootTempo{clip_id}}, 120.0, 120.0}}}};
    EXPECT_EQ(resolve_core_input(clip_id, clip, context, enabled, issues, serial).error(), recorded);
    // The same call without issues gives the flag again, now wrapped as a ResolvedValue because
    // this function serves number inputs too.
    EXPECT_EQ(*resolve_core_input(clip_id, clip, context, enabled, {}, serial),
              (ResolvedValue{ResolvedValue::Flag{Reach::never}}));
}

} // namespace build_timing_binding_ranges_test
