// Findings: severity, wire name and location of every kind, the location order, the issue-to-finding rule
// and the per-clip index.

#include "corvane/src/document/diagnostic.h"
#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

namespace corvane::document
{
namespace document_diagnostic_test
{

using corvane_test::id_of;
using D = Diagnostic;
using L = DiagnosticLocation;
using I = DocumentIssue;

// Pins down what a Diagnostic reports about itself, how findings sort by location, which findings
// explain a DocumentIssue, and how errors are looked up by clip. The constants below are the
// shared parts of the tables. kind_cases holds one finding per kind and serves both the kind test
// and the warning check of the explains test; explains_cases pairs each issue with findings that
// must and must not explain it. The index tests build their own result lists and compare pointers
// into them. Expected orders rest on the rising bytes of the ids, so a changed constant can change
// them.
const ClipId clip_a = id_of<ClipId>(0x0a);
const ClipId clip_b = id_of<ClipId>(0x0b);
const ClipId clip_c = id_of<ClipId>(0x0c);
const InstanceId instance = id_of<InstanceId>(0x11);
// One higher than the id it sits beside, both to give a field that differs and to order after it:
// instance 0x11 sorts before 0x12.
const InstanceId other_instance = id_of<InstanceId>(0x12);
const ChannelId channel = id_of<ChannelId>(0x21);
const ChannelId other_channel = id_of<ChannelId>(0x22);
const StepId step = id_of<StepId>(0x31);
const AssetId asset = id_of<AssetId>(0x41);
const AssetId other_asset = id_of<AssetId>(0x42);
const ClipInputId input = id_of<ClipInputId>(0x51);
const ModulatorId modulator = id_of<ModulatorId>(0x61);
const CoreInputId core_input = CoreInputId::checked("gain");

const Source input_source = Source::input(input);
const Source modulator_source = Source::modulator(modulator);
// The five targets differ in where their input lies. The tests expect the core and modulator
// targets to point at the clip, the two instance targets at the instance, and the device target at
// a step of a channel.
const InputPath core_target{InputPath::CoreInput{core_input}};
const InputPath instance_target{InputPath::InstanceInput{instance, input}};
const InputPath context_target{InputPath::InstanceContext{instance, clip::context::ContextKind::tempo}};
const InputPath device_target{
    InputPath::DeviceParam{DeviceParamPath{channel, step, DeviceParamId::checked("gain")}}};
const InputPath modulator_target{InputPath::ModulatorParam{modulator, ModulatorParamId::checked("rate")}};
// Stored values have a target type of their own, separate from InputPath. stored_instance and
// stored_context name the same instance on purpose, so a comparison that looked at the instance
// alone would take them for equal.
const StoredValueTarget stored_core{StoredValueTarget::Core{core_input}};
const StoredValueTarget stored_instance{StoredValueTarget::Instance{instance, input}};
const StoredValueTarget stored_context{
    StoredValueTarget::InstanceContext{instance, clip::context::ContextKind::tempo}};

// Carries the step. D::ChannelTypeError is given only a clip, a channel and this error, so the
// step in its expected location can come from nowhere else.
const clip::mixer::ChannelTypeError type_error{clip::mixer::ChannelTypeErrorKind::unsupported_input,
                                               data_type::ChannelType::notes(),
                                               clip::mixer::device::DeviceKind::gain, step};
const auto mono = data_type::ChannelType::audio(data_type::ChannelLayout::mono);
const auto stereo = data_type::ChannelType::audio(data_type::ChannelLayout::stereo);

// The expected kind number is not a field: it is the position of the row in the table.
struct KindCase
{
    Diagnostic diagnostic;
    const char* wire;
    Severity severity;
    L location;
};

// One row per kind, in kind order.
std::vector<KindCase> kind_cases()
{
    // Some mismatch is needed to build the asset file row; the expected location there is the clip
    // alone, whatever the two rates are.
    const wobrix::io::stream::pool::AssetShapeMismatch rate{
        wobrix::io::stream::pool::AssetShapeMismatch::SampleRate{44100, 48000}};
    const Severity E = Severity::error;
    const Severity W = Severity::warning;
    // The test compares each row's position with the kind's number, so a new kind needs its row at
    // the same place. A location names the clip where the trouble sits and the closest part known:
    // a dangling instance points at the holder clip_a and the instance, not at clip_b, which it
    // refers to. Asset findings point at the clip only, and so does Unavailable, whose list of
    // other clips stays out. A dependency cycle alone points at several clips.
    return {
        {D::DanglingInstanceRef{clip_a, instance, clip_b}, "dangling_instance_ref", E,
         L{L::Instance{clip_a, instance}}},
        {D::DanglingTreePlacement{clip_a}, "dangling_tree_placement", E, L{L::Clip{clip_a}}},
        {D::ChannelTypeError{clip_a, channel, type_error}, "channel_type_error", E,
         L{L::ChannelStep{clip_a, channel, step}}},
        {D::DanglingSource{clip_a, input_source}, "dangling_source", E, L{L::Clip{clip_a}}},
        {D::DanglingChannelSource{clip_a, channel}, "dangling_channel_source", E,
         L{L::Channel{clip_a, channel}}},
        {D::MixerSendCycle{clip_a, channel}, "mixer_send_cycle", E, L{L::Channel{clip_a, channel}}},
        {D::ChannelInputTypeMismatch{clip_a, stereo, mono, channel}, "channel_input_type_mismatch", E,
         L{L::Channel{clip_a, channel}}},
        {D::MissingAsset{clip_a, asset}, "missing_asset", E, L{L::Clip{clip_a}}},
        {D::ClipRangePastAssetEnd{clip_a, asset, 1200, 1000}, "clip_range_past_asset_end", E,
         L{L::Clip{clip_a}}},
        {D::MissingAssetFile{clip_a, asset, "a.wav"}, "missing_asset_file", E, L{L::Clip{clip_a}}},
        {D::UnopenableAssetFile{clip_a, asset, "a.wav", "Permission denied"}, "unopenable_asset_file", E,
         L{L::Clip{clip_a}}},
        {D::UnreadableAssetFile{clip_a, asset, "a.wav", "decode error"}, "unreadable_asset_file", E,
         L{L::Clip{clip_a}}},
        {D::AssetFileShapeMismatch{clip_a, asset, "a.wav", rate}, "asset_file_shape_mismatch", E,
         L{L::Clip{clip_a}}},
        {D::ChangedAssetFile{clip_a, asset, "a.wav"}, "changed_asset_file", E, L{L::Clip{clip_a}}},
        {D::DependencyCycle{{clip_a, clip_b}}, "dependency_cycle", E, L{L::Clips{{clip_a, clip_b}}}},
        {D::Unavailable{clip_a, {clip_b}}, "unavailable", E, L{L::Clip{clip_a}}},
        {D::PublicClipUnnamed{clip_a}, "public_clip_unnamed", W, L{L::Clip{clip_a}}},
        {D::PublicClipOutputsNotes{clip_a}, "public_clip_outputs_notes", W, L{L::Clip{clip_a}}},
        {D::InputBaseSpanExceedsTarget{clip_a, input, instance_target}, "input_base_span_exceeds_target", W,
         L{L::Instance{clip_a, instance}}},
        {D::StoredValueOutOfSpan{clip_a, device_target}, "stored_value_out_of_span", W,
         L{L::ChannelStep{clip_a, channel, step}}},
        {D::SourceTypeMismatch{clip_a, modulator_target, input_source, ValueKind::bool_, ValueKind::decimal,
                               SourceRole::modulation},
         "source_type_mismatch", E, L{L::Clip{clip_a}}},
        {D::MappingShapeMismatch{clip_a, context_target, modulator_source, ValueKind::integer},
         "mapping_shape_mismatch", E, L{L::Instance{clip_a, instance}}},
        {D::StoredValueKindMismatch{clip_a, stored_context, ValueKind::bool_, ValueKind::integer},
         "stored_value_kind_mismatch", E, L{L::Instance{clip_a, instance}}},
        {D::StoredValueMissing{clip_a, core_input}, "stored_value_missing", W, L{L::Clip{clip_a}}},
    };
}

TEST(Diagnostic, EachKindHasItsNumberWireNameSeverityAndLocation)
{
    const std::vector<KindCase> cases = kind_cases();
    // Ends the test if a kind has no row or a row has no kind; after that the positions would be
    // compared with the wrong kinds.
    ASSERT_EQ(cases.size(), diagnostic_kind_count);
    for (std::size_t k = 0; k < cases.size(); ++k)
    {
        const KindCase& c = cases[k];
        SCOPED_TRACE(c.wire);
        // Ties the enumerator's value to the row, so reordering the kinds shows up here even when
        // their names are unchanged.
        EXPECT_EQ(static_cast<std::size_t>(c.diagnostic.kind()), k);
        EXPECT_EQ(wire_name(c.diagnostic.kind()), c.wire);
        EXPECT_EQ(c.diagnostic.severity(), c.severity);
        EXPECT_EQ(c.diagnostic.location(), c.location);
    }
    EXPECT_EQ(wire_name(Severity::error), "error");
    EXPECT_EQ(wire_name(Severity::warning), "warning");
}

TEST(Diagnostic, TargetsPointWhereTheirInputLies)
{
    // Pairs one target with the location that each kind carrying an InputPath must give for it.
    struct Case
    {
        const char* name;
        InputPath target;
        L location;
    };
    const Case cases[] = {
        {"core input", core_target, L{L::Clip{clip_a}}},
        {"instance input", instance_target, L{L::Instance{clip_a, instance}}},
        {"instance context", context_target, L{L::Instance{clip_a, instance}}},
        {"device parameter", device_target, L{L::ChannelStep{clip_a, channel, step}}},
        {"modulator parameter", modulator_target, L{L::Clip{clip_a}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Four kinds carry an InputPath, and they must agree on its place. The input, source,
        // value kinds and role are only filler: the expected location is the same for the four.
        EXPECT_EQ(Diagnostic(D::InputBaseSpanExceedsTarget{clip_a, input, c.target}).location(), c.location);
        EXPECT_EQ(Diagnostic(D::StoredValueOutOfSpan{clip_a, c.target}).location(), c.location);
        EXPECT_EQ(Diagnostic(D::SourceTypeMismatch{clip_a, c.target, input_source, ValueKind::bool_,
                                                   ValueKind::decimal, SourceRole::base})
                      .location(),
                  c.location);
        EXPECT_EQ(Diagnostic(D::MappingShapeMismatch{clip_a, c.target, input_source, ValueKind::decimal})
                      .location(),
                  c.location);
    }
    // This kind carries a StoredValueTarget, so it cannot take the targets of the loop. The
    // context alternative is covered by its row in kind_cases.
    EXPECT_EQ(
        Diagnostic(D::StoredValueKindMismatch{clip_a, stored_core, ValueKind::bool_, ValueKind::decimal})
            .location(),
        L{L::Clip{clip_a}});
    // The expected value stands in extra parentheses because the preprocessor would split the
    // macro's arguments at the comma inside the braces. The core case above has no such comma.
    EXPECT_EQ(
        Diagnostic(D::StoredValueKindMismatch{clip_a, stored_instance, ValueKind::bool_, ValueKind::decimal})
            .location(),
        (L{L::Instance{clip_a, instance}}));
}

TEST(DiagnosticLocation, WireNames)
{
    // No row of kind_cases points at the whole document, so that location is built by hand here.
    // The names follow from the alternative held, not from the ids in it.
    const std::pair<L, const char*> cases[] = {
        {L{L::Document{}}, "document"},
        {L{L::Clip{clip_a}}, "clip"},
        {L{L::Clips{{clip_a}}}, "clips"},
        {L{L::Instance{clip_a, instance}}, "instance"},
        {L{L::Channel{clip_a, channel}}, "channel"},
        {L{L::ChannelStep{clip_a, channel, step}}, "channel_step"},
    };
    for (const auto& [location, name] : cases)
        EXPECT_EQ(wire_name(location), name);
}

TEST(Diagnostic, LocationsOrderByVariantThenIdentifierBytes)
{
    // High bytes first: an id starting 0x80 comes after one starting 0x7f, whatever the signedness of char.
    const ClipId low = id_of<ClipId>(0x7f);
    // Read as a signed char, 0x80 is -128 and would sort before 0x7f, which is 127; the bytes must
    // be compared as unsigned.
    const ClipId high = id_of<ClipId>(0x80);
    // The alternative decides first: Clip, Clips, Instance, Channel, ChannelStep. That is why the
    // clip with the high id still stands before the cycle of clip_a. Within one alternative the
    // clip is compared before the part inside it, so instance 0x12 of clip_a comes before instance
    // 0x11 of the clip 0x7f. The twelve locations are all different, which the checks below need.
    const std::vector<Diagnostic> sorted = {
        D::MissingAsset{clip_b, asset},                         // Clip {b}
        D::Unavailable{high, {}},                               // Clip {high}
        D::DependencyCycle{{clip_a}},                           // Clips [a]
        D::DependencyCycle{{clip_a, clip_b}},                   // Clips [a, b]: the prefix first
        D::DependencyCycle{{clip_b}},                           // Clips [b]
        D::DanglingInstanceRef{clip_a, instance, clip_c},       // Instance {a, 11}
        D::DanglingInstanceRef{clip_a, other_instance, clip_c}, // Instance {a, 12}
        D::DanglingInstanceRef{low, instance, clip_c},          // Instance {low, 11}
        D::MixerSendCycle{clip_a, channel},                     // Channel {a, 21}
        D::DanglingChannelSource{clip_a, other_channel},        // Channel {a, 22}
        D::StoredValueOutOfSpan{clip_a, device_target},         // ChannelStep {a, 21, 31}
        D::ChannelTypeError{clip_b, channel, type_error},       // ChannelStep {b, 21, 31}
    };
    // Compares each pair both ways round and each finding with itself, 144 comparisons, so an
    // order that disagreed with its own reverse would show.
    for (std::size_t i = 0; i < sorted.size(); ++i)
        for (std::size_t j = 0; j < sorted.size(); ++j)
        {
            SCOPED_TRACE(std::to_string(i) + " against " + std::to_string(j));
            // The order of the positions is the expected result: less for i below j, greater
            // above, and equal only for a finding against itself.
            EXPECT_EQ(Diagnostic::location_order(sorted[i], sorted[j]), i <=> j);
        }

    // Only the location counts: different kinds at one place are equal.
    EXPECT_EQ(Diagnostic::location_order(D::MissingAsset{clip_a, asset}, D::PublicClipUnnamed{clip_a}),
              std::weak_ordering::equivalent);

    // A shuffled list sorts to the same order every time (a stable sort keeps equal locations as listed).
    std::mt19937 random(7);
    // As no two locations in the list are equal, only one sorted result is possible, whatever the
    // shuffle did.
    for (int round = 0; round < 20; ++round)
    {
        std::vector<Diagnostic> shuffled = sorted;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        // Testing for less than zero gives the strict comparison that sorting requires; accepting
        // equality as well would break its precondition.
        std::stable_sort(shuffled.begin(), shuffled.end(),
                         [](const Diagnostic& a, const Diagnostic& b)
                         { return Diagnostic::location_order(a, b) < 0; });
        // Compares whole findings, not only locations, so a finding lost or altered on the way
        // would show too.
        EXPECT_EQ(shuffled, sorted);
    }
}

TEST(Diagnostic, ExampleOrderOfClipCyclesAndInstances)
{
    // Listed in the reverse of the expected order. The result follows neither kind number, which
    // would put the dangling instance first, nor the clip, since the finding on clip_b comes ahead
    // of the two that name clip_a.
    std::vector<Diagnostic> list = {D::DanglingInstanceRef{clip_a, instance, clip_c},
                                    D::DependencyCycle{{clip_a, clip_b}}, D::MissingAsset{clip_b, asset}};
    // A plain sort is enough here, since the three locations differ.
    std::sort(list.begin(), list.end(),
              [](const Diagnostic& a, const Diagnostic& b) { return Diagnostic::location_order(a, b) < 0; });
    EXPECT_EQ(list[0].kind(), DiagnosticKind::missing_asset);
    EXPECT_EQ(list[1].kind(), DiagnosticKind::dependency_cycle);
    EXPECT_EQ(list[2].kind(), DiagnosticKind::dangling_instance_ref);
}

// The three findings isolate what explains looks at: equal must be accepted, while different and
// other must both be refused.
struct ExplainsCase
{
    const char* name;
    DocumentIssue issue;
    Diagnostic equal; // its kind with the compared fields equal (other fields and clip differ freely)
    std::optional<Diagnostic>
        different;    // its kind with a compared field different (none: any cycle explains)
    Diagnostic other; // another kind carrying the same field
};

std::vector<ExplainsCase> explains_cases()
{
    // In the rows below, equal names clip_b or a cycle of other clips, while different and other
    // name clip_a, so a match cannot come from the clip. For a source type the target, source and
    // role count but the two value kinds do not: different changes the role from base to
    // modulation. other shares a field under another kind, as a missing asset file does with a
    // missing asset, and must still be refused.
    return {
        {"dependency cycle", I{I::DependencyCycle{}}, D::DependencyCycle{{clip_b, clip_c}}, std::nullopt,
         D::Unavailable{clip_a, {clip_b}}},
        {"dangling instance", I{I::DanglingInstanceRef{instance}},
         D::DanglingInstanceRef{clip_b, instance, clip_c},
         D::DanglingInstanceRef{clip_a, other_instance, clip_c},
         D::InputBaseSpanExceedsTarget{clip_a, input, instance_target}},
        {"channel type", I{I::ChannelType{channel}}, D::ChannelTypeError{clip_b, channel, type_error},
         D::ChannelTypeError{clip_a, other_channel, type_error},
         D::ChannelInputTypeMismatch{clip_a, stereo, mono, channel}},
        {"channel input type", I{I::ChannelInputTypeMismatch{channel}},
         D::ChannelInputTypeMismatch{clip_b, mono, stereo, channel},
         D::ChannelInputTypeMismatch{clip_a, stereo, mono, other_channel},
         D::ChannelTypeError{clip_a, channel, type_error}},
        {"dangling source", I{I::DanglingSource{input_source}}, D::DanglingSource{clip_b, input_source},
         D::DanglingSource{clip_a, modulator_source},
         D::MappingShapeMismatch{clip_a, core_target, input_source, ValueKind::decimal}},
        {"dangling channel source", I{I::DanglingChannelSource{channel}},
         D::DanglingChannelSource{clip_b, channel}, D::DanglingChannelSource{clip_a, other_channel},
         D::MixerSendCycle{clip_a, channel}},
        {"send cycle", I{I::MixerSendCycle{channel}}, D::MixerSendCycle{clip_b, channel},
         D::MixerSendCycle{clip_a, other_channel}, D::DanglingChannelSource{clip_a, channel}},
        {"source type", I{I::SourceTypeMismatch{core_target, input_source, SourceRole::base}},
         D::SourceTypeMismatch{clip_b, core_target, input_source, ValueKind::bool_, ValueKind::integer,
                               SourceRole::base},
         D::SourceTypeMismatch{clip_a, core_target, input_source, ValueKind::decimal, ValueKind::integer,
                               SourceRole::modulation},
         D::MappingShapeMismatch{clip_a, core_target, input_source, ValueKind::decimal}},
        {"mapping shape", I{I::MappingShapeMismatch{core_target, input_source}},
         D::MappingShapeMismatch{clip_b, core_target, input_source, ValueKind::bool_},
         D::MappingShapeMismatch{clip_a, instance_target, input_source, ValueKind::decimal},
         D::SourceTypeMismatch{clip_a, core_target, input_source, ValueKind::bool_, ValueKind::integer,
                               SourceRole::base}},
        {"stored value kind", I{I::StoredValueKindMismatch{stored_core}},
         D::StoredValueKindMismatch{clip_b, stored_core, ValueKind::bool_, ValueKind::integer},
         D::StoredValueKindMismatch{clip_a, stored_instance, ValueKind::bool_, ValueKind::integer},
         D::StoredValueMissing{clip_a, core_input}},
        {"missing asset", I{I::MissingAsset{asset}}, D::MissingAsset{clip_b, asset},
         D::MissingAsset{clip_a, other_asset}, D::MissingAssetFile{clip_a, asset, "a.wav"}},
        {"range past asset end", I{I::ClipRangePastAssetEnd{asset}},
         D::ClipRangePastAssetEnd{clip_b, asset, 9, 1}, D::ClipRangePastAssetEnd{clip_a, other_asset, 9, 1},
         D::MissingAsset{clip_a, asset}},
    };
}

TEST(DocumentIssueExplains, OnlyTheCorrespondingKindWithEqualFields)
{
    const std::vector<ExplainsCase> cases = explains_cases();
    // Counts the alternatives of the issue's variant, so adding one without a row here ends the
    // test.
    ASSERT_EQ(cases.size(), std::variant_size_v<decltype(DocumentIssue::value)>);
    for (const ExplainsCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.issue.explains(c.equal));
        // Empty only for the dependency cycle, whose issue carries no field that could differ.
        if (c.different)
        {
            EXPECT_FALSE(c.issue.explains(*c.different));
        }
        EXPECT_FALSE(c.issue.explains(c.other));
    }
    // No issue is explained by any warning.
    for (const KindCase& k : kind_cases())
    {
        // Errors are left out because an error row may rightly explain one of the issues.
        if (k.severity != Severity::warning)
            continue;
        // Each of the five warnings is tried against each issue. Some of them carry a target or an
        // input that an error kind carries too, so this shows that shared fields alone are not
        // enough.
        for (const ExplainsCase& c : cases)
        {
            EXPECT_FALSE(c.issue.explains(k.diagnostic)) << c.name << " by " << k.wire;
        }
    }
}

TEST(DocumentIssueExplains, EqualityOfSourcesAndTargets)
{
    // Differs from modulator only in its id, so the refusal below shows that modulator sources are
    // compared by id and not just by being modulators.
    const ModulatorId other_modulator = id_of<ModulatorId>(0x62);
    // Two context sources are always equal.
    EXPECT_TRUE(I{I::DanglingSource{Source::context(clip::context::ContextKind::tempo)}}.explains(
        D::DanglingSource{clip_a, Source::context(clip::context::ContextKind::tempo)}));
    EXPECT_FALSE(I{I::DanglingSource{modulator_source}}.explains(
        D::DanglingSource{clip_a, Source::modulator(other_modulator)}));
    // The channel and step are those of device_target, and "gai" is the start of "gain", so a
    // comparison that stopped at the shorter name would take the two for equal.
    const InputPath other_param{
        InputPath::DeviceParam{DeviceParamPath{channel, step, DeviceParamId::checked("gai")}}};
    // One issue is tried against both targets: the other parameter must be refused and its own
    // accepted, which shows that the refusal comes from the parameter name.
    const I shape{I::MappingShapeMismatch{device_target, input_source}};
    EXPECT_FALSE(
        shape.explains(D::MappingShapeMismatch{clip_a, other_param, input_source, ValueKind::decimal}));
    EXPECT_TRUE(
        shape.explains(D::MappingShapeMismatch{clip_a, device_target, input_source, ValueKind::decimal}));
    // Both targets name the same instance, but one holds an input and the other a context, so they
    // must not be equal.
    EXPECT_FALSE(I{I::StoredValueKindMismatch{stored_instance}}.explains(
        D::StoredValueKindMismatch{clip_a, stored_context, ValueKind::bool_, ValueKind::integer}));
}

TEST(DiagnosticIndex, ListsErrorsUnderTheClipsTheyPointAtInResultOrder)
{
    // The index hands out pointers into this vector, as the comparisons with &result[...] show, so
    // the vector must outlive the index and must not grow while the index is in use.
    const std::vector<Diagnostic> result = {
        D::PublicClipUnnamed{clip_a},                 // warning: not indexed
        D::MissingAsset{clip_a, asset},               // a
        D::DependencyCycle{{clip_a, clip_b}},         // a and b
        D::MixerSendCycle{clip_b, channel},           // b
        D::StoredValueOutOfSpan{clip_c, core_target}, // warning
        D::MissingAsset{clip_a, other_asset},         // a
        D::DependencyCycle{{clip_b, clip_c}},         // b and c
    };
    const DiagnosticIndex index = index_diagnostics_by_clip(result);
    using List = std::vector<const Diagnostic*>;
    // The cycle result[2] names two clips and is listed under both, as the same pointer and not as
    // a copy. The numbers rise within each list because the order of the result is kept.
    EXPECT_EQ(*index.of_clip(clip_a), (List{&result[1], &result[2], &result[5]}));
    EXPECT_EQ(*index.of_clip(clip_b), (List{&result[2], &result[3], &result[6]}));
    // The warning result[4] also points at clip_c but is not in its list.
    EXPECT_EQ(*index.of_clip(clip_c), (List{&result[6]}));

    // result[1] is a missing asset of the same clip and stands earlier, but its asset differs, so
    // the search goes on to result[5].
    EXPECT_EQ(index.explaining(clip_a, I{I::MissingAsset{other_asset}}), &result[5]);
    // The clip has errors, yet none about this asset; the answer is null and not the nearest
    // finding of the kind.
    EXPECT_EQ(index.explaining(clip_a, I{I::MissingAsset{id_of<AssetId>(0x49)}}), nullptr);
    // The first cycle listed under the clip, whichever cycle it is.
    EXPECT_EQ(index.explaining(clip_a, I{I::DependencyCycle{}}), &result[2]);
    // The clip asked for need not be the first in the cycle: clip_c stands second in result[6].
    EXPECT_EQ(index.explaining(clip_c, I{I::DependencyCycle{}}), &result[6]);
    // Found under the clip asked for only.
    EXPECT_EQ(index.explaining(clip_a, I{I::MixerSendCycle{channel}}), nullptr);
    // The same issue finds its cause under clip_b, so the null just above comes from the clip and
    // not from the issue.
    EXPECT_EQ(index.explaining(clip_b, I{I::MixerSendCycle{channel}}), &result[3]);
    // A clip with no entry in the index gives null, like a clip whose findings do not match.
    EXPECT_EQ(index.explaining(id_of<ClipId>(0x99), I{I::DependencyCycle{}}), nullptr);
}

TEST(DiagnosticIndex, EmptyAndWarningOnlyResultsIndexNothing)
{
    // Both warnings point at clip_a, the clip asked for below, so an index that took warnings in
    // would be noticed.
    const std::vector<Diagnostic> warnings = {D::PublicClipOutputsNotes{clip_a},
                                              D::StoredValueMissing{clip_a, core_input}};
    // The list in the loop header holds copies of both vectors and lives until the loop ends, so
    // pointers an index keeps into result stay valid through the round.
    for (const auto& result : {std::vector<Diagnostic>{}, warnings})
    {
        const DiagnosticIndex index = index_diagnostics_by_clip(result);
        // A clip without errors gives a null pointer and not an empty list, so a caller must test
        // the pointer before reading the list.
        EXPECT_EQ(index.of_clip(clip_a), nullptr);
        EXPECT_EQ(index.explaining(clip_a, I{I::DependencyCycle{}}), nullptr);
    }
}

} // namespace document_diagnostic_test
} // namespace corvane::document
