// A clip resolved for the clip view: its own inputs and core inputs with their depth bounds, the values and
// wiring as lists, and the descriptive fields.

#include "corvane/src/document/asset/asset_registry.h"
#include "corvane/src/document/clip/new_clip.h"
#include "corvane/src/document/clip/resolution.h"

#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace document_clip_clip_resolution_test
{

using namespace corvane::document;
using namespace corvane::document::clip;
using corvane_test::id_of;
using modulation::ModulationDepth;
using modulation::ResolvedDepth;
using modulation::ResolvedInput;

// Resolves clips with resolve_inputs and compares the resulting plain lists and maps with
// literals. The first tests go through a whole clip, from an empty one to one with inputs, values,
// wiring and instances. The last two call resolve_core_inputs and resolved_depth on their own, to
// reach combinations that the clips above do not produce. Depth limits recur throughout: a bound
// taken from a span reaches as far as the span is wide, in both directions.
inputs::Input input(const char* name, inputs::InputSettings settings)
{
    return inputs::Input{name, "", std::move(settings)};
}

TEST(ResolveInputs, ClipWithoutInputs)
{
    // The clip is a temporary that is gone after this statement, so the resolution has to own
    // everything it reports.
    const ClipResolution resolution =
        Clip::create(std::nullopt, core::AnyClipCore(core::sequence::SequenceCore{})).resolve_inputs();
    EXPECT_TRUE(resolution.input_order.empty());
    EXPECT_TRUE(resolution.inputs.empty());
    EXPECT_TRUE(resolution.core_inputs.empty());
    EXPECT_TRUE(resolution.core_input_values.empty());
    EXPECT_TRUE(resolution.modulations.empty());
    EXPECT_TRUE(resolution.outputs.empty());
    EXPECT_TRUE(resolution.instances.empty());
    // The kind is a bare number: 2 for a sequence core here, 5 for a notes core further down.
    // Renumbering the kinds would break these two checks.
    EXPECT_EQ(resolution.kind, 2u);
}

TEST(ResolveInputs, ClipInputsSpanTheirRange)
{
    using Settings = inputs::InputSettings;
    const ClipInputId reversed = id_of<ClipInputId>(0x01);
    const ClipInputId whole = id_of<ClipInputId>(0x02);
    const ClipInputId flag = id_of<ClipInputId>(0x03);
    Clip clip = Clip::create(std::nullopt, core::AnyClipCore(core::sequence::SequenceCore{}));
    // The ends are declared the wrong way round, 5 before 1, to show that resolving puts them in
    // order.
    clip.insert_input_at(reversed, input("Drive", {Settings::Decimal{3.0f, 5.0f, 1.0f, false}}), 0);
    clip.insert_input_at(whole, input("Steps", {Settings::Integer{0, -3, 3, true}}), 1);
    // Inserted at 0 after the other two, so it moves them back and the order becomes flag,
    // reversed, whole.
    clip.insert_input_at(flag, input("Mute", {Settings::Bool{true}}), 0);

    const ClipResolution resolution = clip.resolve_inputs();
    EXPECT_EQ(resolution.input_order, (std::vector{flag, reversed, whole}));
    ASSERT_EQ(resolution.inputs.size(), 3u);
    // The declared ends 5 and 1 come back as minimum 1 and maximum 5. The span is 4 wide, which
    // gives depths from -4 to 4.
    EXPECT_EQ(resolution.inputs.at(reversed),
              (ResolvedInput{"Drive", ValueKind::decimal, false, 3.0f, 1.0f, 5.0f, std::nullopt,
                             ResolvedDepth{-4.0f, 4.0f, 0.0f}}));
    // The same rule for integers: 3 - (-3) = 6, so the depth runs from -6 to 6. The value stays an
    // int32 while the ends are floats.
    EXPECT_EQ(resolution.inputs.at(whole),
              (ResolvedInput{"Steps", ValueKind::integer, false, std::int32_t{0}, -3.0f, 3.0f, std::nullopt,
                             ResolvedDepth{-6.0f, 6.0f, 0.0f}}));
    // A bool keeps its value in the flag field and leaves the number at integer zero. It has no
    // ends, and so no depth.
    EXPECT_EQ(resolution.inputs.at(flag),
              (ResolvedInput{"Mute", ValueKind::bool_, true, std::int32_t{0}, std::nullopt, std::nullopt,
                             std::nullopt, std::nullopt}));
}

TEST(ResolveInputs, CoreInputsValuesWiringAndFields)
{
    // May stay empty, because a notes clip refers to no asset.
    asset::AssetRegistry assets;
    // Made from new-clip arguments rather than Clip::create, because that also brings the channel
    // and the output connection checked below.
    Clip clip = Clip::from_new_clip_args({NewClipArgs::Notes{}}, ClipColor{3}, assets).value();
    clip.name = "Lead";
    clip.description = "a riff";
    clip.is_public = true;
    const CoreInputId bpm = CoreInputId::checked("bpm");
    // Replaces the 120 that a new notes clip starts with, so that the current value and the
    // declared default can be told apart.
    clip.core_input_values.insert_or_assign(bpm, ScalarValue::decimal(90.0f));
    const ClipInputId source_input = id_of<ClipInputId>(0x0a);
    clip.insert_input_at(source_input,
                         input("Speed", {inputs::InputSettings::Decimal{1.0f, 0.0f, 2.0f, false}}), 0);
    // One target follows a base only; another is modulated.
    const InputPath base_only{InputPath::CoreInput{bpm}};
    (void)clip.set_modulation_base(base_only, Source::input(source_input));
    // The clip has no modulator with this id. The wiring is listed all the same, as stored.
    const InputPath modulated{
        InputPath::ModulatorParam{id_of<ModulatorId>(0x0b), ModulatorParamId::checked("frequency")}};
    const modulation::ModulationSource speed{Source::input(source_input),
                                             {modulation::ModulationMapping::Number{0.5f}}};
    EXPECT_EQ(clip.connect_modulation_source(modulated, 0, speed), std::nullopt);

    const ClipResolution resolution = clip.resolve_inputs();
    ASSERT_EQ(resolution.core_inputs.size(), 1u);
    // Describes the declaration, so the default is still 120 although the clip now holds 90. The
    // limits follow from the range: 999 - 20 = 979.
    EXPECT_EQ(resolution.core_inputs.at("bpm"),
              (ResolvedInput{"BPM", ValueKind::decimal, false, 120.0f, 20.0f, 999.0f, std::pair{1.0f, 2.0f},
                             ResolvedDepth{-979.0f, 979.0f, 30.0f}}));
    // The value set on the clip appears only here, keyed by the text of the id.
    EXPECT_EQ(resolution.core_input_values,
              (std::unordered_map<std::string, ScalarValue>{{"bpm", ScalarValue::decimal(90.0f)}}));

    // Sorts a copy by target, so that the comparison does not depend on the order in which the
    // entries are listed.
    std::vector<ResolvedModulation> modulations = resolution.modulations;
    std::sort(modulations.begin(), modulations.end(),
              [](const ResolvedModulation& a, const ResolvedModulation& b) { return a.target < b.target; });
    // An entry with only a base is reported with an empty source list, and one with only sources
    // with an empty base.
    EXPECT_EQ(modulations, (std::vector<ResolvedModulation>{{base_only, Source::input(source_input), {}},
                                                            {modulated, std::nullopt, {speed}}}));

    // Guards the channels[0] in the expected value below.
    ASSERT_EQ(clip.mixer.channels.size(), 1u);
    EXPECT_EQ(resolution.outputs, (std::vector<std::pair<mixer::ChannelSource, ChannelId>>{
                                      {{mixer::ChannelSource::CoreOutput{OutputId::checked("output")}},
                                       clip.mixer.channels[0]}}));
    EXPECT_EQ(resolution.name, "Lead");
    EXPECT_EQ(resolution.description, "a riff");
    EXPECT_TRUE(resolution.is_public);
    EXPECT_EQ(resolution.color, ClipColor{3});
    EXPECT_EQ(resolution.kind, 5u);
    EXPECT_EQ(resolution.input_order, std::vector{source_input});
}

TEST(ResolveInputs, InstancesAndStatedBounds)
{
    const InstanceId layer = id_of<InstanceId>(0x1e);
    Clip loop = Clip::create(std::nullopt,
                             core::AnyClipCore(core::loop::LoopCore{layer, core::loop::LoopMode::count}));
    // Stored under the same id that the loop core names as its layer, so core and instance map
    // agree.
    loop.instances.emplace(layer, ClipInstance{id_of<ClipId>(0xc0), {}, {}});
    const ClipResolution resolution = loop.resolve_inputs();
    EXPECT_EQ(resolution.instances, std::vector{layer});
    // A stated bound is kept as declared; an integer min without a max stays one-sided.
    EXPECT_EQ(resolution.core_inputs.at("count"),
              (ResolvedInput{"Count", ValueKind::integer, false, std::int32_t{2}, 0.0f, std::nullopt,
                             std::nullopt, ResolvedDepth{-32.0f, 32.0f, 1.0f}}));
    // The condition input is resolved even though this loop counts. It has no depth.
    EXPECT_EQ(resolution.core_inputs.at("condition").depth, std::nullopt);
}

TEST(ResolveCoreInputs, IdsWithoutDeclarationAreLeftOut)
{
    // The second id is in the list, but the callback below has no declaration for it.
    const std::vector<CoreInputId> ids = {CoreInputId::checked("declared"),
                                          CoreInputId::checked("listed only")};
    const auto resolved =
        resolve_core_inputs(ids,
                            [](const CoreInputId& id) -> std::optional<io::CoreInputSpec>
                            {
                                if (id.view() == "declared")
                                    return io::CoreInputSpec{io::BoolInput{"Declared", false}};
                                return std::nullopt;
                            });
    // An id without a declaration is skipped without a stop or a placeholder, so one entry
    // remains.
    ASSERT_EQ(resolved.size(), 1u);
    EXPECT_EQ(resolved.at("declared").name, "Declared");
}

TEST(ResolvedDepth, EachBound)
{
    using io::DepthBound;
    const std::optional<DepthBound> from_span{DepthBound{DepthBound::FromSpan{}}};
    const std::optional<DepthBound> within{DepthBound{DepthBound::Within{-2.0f, 3.0f}}};
    // Without a bound there is no depth, even though both ends of the span are known.
    EXPECT_EQ(modulation::resolved_depth(std::nullopt, 0.0f, 1.0f, 0.0f), std::nullopt);
    // A bound with its own limits needs no span: -2 and 3 pass through although both ends are
    // missing.
    EXPECT_EQ(modulation::resolved_depth(within, std::nullopt, std::nullopt, 1.0f),
              (ResolvedDepth{-2.0f, 3.0f, 1.0f}));
    // The width is 4 - (-1) = 5. The last argument, 2, is carried through unchanged.
    EXPECT_EQ(modulation::resolved_depth(from_span, -1.0f, 4.0f, 2.0f), (ResolvedDepth{-5.0f, 5.0f, 2.0f}));
    // Equal ends still count as ordered, so this gives a depth of zero width instead of a stop.
    // The sign of the zero does not matter, as -0.0f and 0.0f compare equal.
    EXPECT_EQ(modulation::resolved_depth(from_span, 2.0f, 2.0f, 0.0f), (ResolvedDepth{-0.0f, 0.0f, 0.0f}));
    // From a span that lacks an end: no depth, and no stop.
    EXPECT_EQ(modulation::resolved_depth(from_span, std::nullopt, std::nullopt, 0.0f), std::nullopt);
    // One known end is not enough, whichever side it is on; the next line leaves out the other
    // one.
    EXPECT_EQ(modulation::resolved_depth(from_span, 1.0f, std::nullopt, 0.0f), std::nullopt);
    EXPECT_EQ(modulation::resolved_depth(from_span, std::nullopt, 1.0f, 0.0f), std::nullopt);
}

} // namespace document_clip_clip_resolution_test
