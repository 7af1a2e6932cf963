// Debug texts of the document's small values, single-line and multi-line, checked whole.

#include "corvane/src/document/debug_text.h"

#include "corvane/src/document/already_placed.h"
#include "corvane/src/document/asset/beyond_frame_range.h"
#include "corvane/src/document/asset_scans/audio_probe.h"
#include "corvane/src/document/clip/core/clip_core_kind.h"
#include "corvane/src/document/clip/inputs/input.h"
#include "corvane/src/document/clip/mixer/analysis.h"
#include "corvane/src/document/context_values_error.h"
#include "corvane/src/document/data_type/channel_type.h"
#include "corvane/src/document/document.h"
#include "corvane/src/document/document_issue.h"
#include "corvane/src/document/input_path.h"
#include "corvane/src/document/source.h"
#include "corvane/src/document/storage/clipboard/clipboard.h"
#include "corvane/src/document/storage/errors.h"
#include "corvane/src/document/text_id.h"
#include "corvane/src/document/value_kind.h"
#include "corvane/src/run/load_failures.h"
#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace document_debug_text_test
{

using namespace corvane::document;
using corvane::document::clip::context::ContextKind;
using corvane::document::data_type::ChannelLayout;
using corvane::document::data_type::ChannelType;
using corvane_test::id_of;

// These are the printed forms of ids built with id_of from 0x11, 0x22 and 0x33: the given byte
// fills the whole id. Using different bytes within one value shows when two ids change places.
const std::string u1 = "11111111-1111-1111-1111-111111111111";
const std::string u2 = "22222222-2222-2222-2222-222222222222";
const std::string u3 = "33333333-3333-3333-3333-333333333333";

// One checked value, already turned into text. Because a row holds strings only, values of
// unrelated types can stand in one vector.
struct Row
{
    std::string name;
    // The texts actually produced; the two expected ones follow below.
    std::string single;
    std::string multi;
    std::string expected_single;
    std::string expected_multi;
};

// The parameters single and multi are the expected texts, although the Row fields of the same
// names hold the produced ones. The value is read only during the call, so a temporary may be
// passed.
template <class T> Row row(std::string name, const T& value, std::string single, std::string multi)
{
    // The initialiser follows the field order of Row: produced texts first, expected ones last.
    // The calls are qualified, which turns off argument-dependent lookup, so debug_text functions
    // in the namespaces of other libraries are not considered.
    return {std::move(name), corvane::document::debug_text(value),
            corvane::document::debug_text_multi_line(value), std::move(single), std::move(multi)};
}

// Runs the comparisons for a whole table. EXPECT lets the loop go on after a mismatch, so one run
// reports all the rows that differ.
void check_rows(const std::vector<Row>& rows)
{
    for (const Row& r : rows)
    {
        // Failures in all rows come from the same two lines below, and only this name tells them
        // apart.
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.single, r.expected_single);
        EXPECT_EQ(r.multi, r.expected_multi);
    }
}

// "Name(\n    <text>,\n)": a one-field tuple in the multi-line form.
std::string multi_tuple(const std::string& name, const std::string& text)
{
    // multi_tuple("LaneId", u1) gives "LaneId(", a line with four spaces, the id and a comma, then
    // ")". The text goes in unchanged, so a quoted value must bring its own quotes and escapes.
    // The indent is fixed at four spaces, which fits only a tuple at the outermost level; nested
    // ones are written out in the tables.
    return name + "(\n    " + text + ",\n)";
}

// Channel and step get different bytes, so a text with the two ids exchanged would not match.
DeviceParamPath device_path()
{
    return {id_of<ChannelId>(0x11), id_of<StepId>(0x22), DeviceParamId::checked("gain")};
}

// Expected text of device_path(), with two levels of nesting: fields are indented by four spaces,
// the content of each id by eight. A comma follows each field and each nested closing bracket, but
// not the outermost brace. This string is built from u1 and u2 when the program starts, and such
// objects are initialised in the order they stand in the file, so it has to stay below them.
const std::string device_path_multi = "DeviceParamPath {\n"
                                      "    channel: ChannelId(\n"
                                      "        " +
                                      u1 +
                                      ",\n"
                                      "    ),\n"
                                      "    step: StepId(\n"
                                      "        " +
                                      u2 +
                                      ",\n"
                                      "    ),\n"
                                      "    param: DeviceParamId(\n"
                                      "        \"gain\",\n"
                                      "    ),\n"
                                      "}";

// Two families of ids share the tuple form. Those made by id_of print their digits bare, while
// those made from text by checked() print a quoted string. Both show the type name, which is the
// only thing that tells a ClipId from a LaneId with the same digits.
TEST(DebugText, Identifiers)
{
    check_rows({
        row("ClipId", id_of<ClipId>(0x11), "ClipId(" + u1 + ")", multi_tuple("ClipId", u1)),
        row("FolderId", id_of<FolderId>(0x11), "FolderId(" + u1 + ")", multi_tuple("FolderId", u1)),
        row("AssetId", id_of<AssetId>(0x11), "AssetId(" + u1 + ")", multi_tuple("AssetId", u1)),
        row("ClipInputId", id_of<ClipInputId>(0x11), "ClipInputId(" + u1 + ")",
            multi_tuple("ClipInputId", u1)),
        row("InstanceId", id_of<InstanceId>(0x11), "InstanceId(" + u1 + ")", multi_tuple("InstanceId", u1)),
        row("ModulatorId", id_of<ModulatorId>(0x11), "ModulatorId(" + u1 + ")",
            multi_tuple("ModulatorId", u1)),
        row("LaneId", id_of<LaneId>(0x11), "LaneId(" + u1 + ")", multi_tuple("LaneId", u1)),
        row("ChannelId", id_of<ChannelId>(0x11), "ChannelId(" + u1 + ")", multi_tuple("ChannelId", u1)),
        row("StepId", id_of<StepId>(0x11), "StepId(" + u1 + ")", multi_tuple("StepId", u1)),
        row("CoreInputId", CoreInputId::checked("bpm"), "CoreInputId(\"bpm\")",
            multi_tuple("CoreInputId", "\"bpm\"")),
        row("OutputId", OutputId::checked(""), "OutputId(\"\")", multi_tuple("OutputId", "\"\"")),
        row("ModulatorParamId", ModulatorParamId::checked("rate"), "ModulatorParamId(\"rate\")",
            multi_tuple("ModulatorParamId", "\"rate\"")),
        // A quote, a backslash, a non-ASCII letter and a control character.
        row("DeviceParamId escaped", DeviceParamId::checked("a\"b\\c\xc3\xa9\n\x01"),
            "DeviceParamId(\"a\\\"b\\\\c\xc3\xa9\\n\\u{1}\")",
            multi_tuple("DeviceParamId", "\"a\\\"b\\\\c\xc3\xa9\\n\\u{1}\"")),
    });
}

// A path or target prints the name of the alternative it holds, not its own type name: an
// InputPath with a core input starts with "CoreInput". An alternative with one unnamed value uses
// round brackets, and one with named fields uses braces. InstanceContext reads the same for
// InputPath and StoredValueTarget, so the text alone does not say which of the two it came from.
TEST(DebugText, PathsAndTargets)
{
    // Shared by the rows that need an instance. The second id in those rows is made from 0x22, so
    // an exchange of the two would be seen.
    InstanceId instance = id_of<InstanceId>(0x11);
    // The DeviceParam row nests deepest: the alternative wraps a DeviceParamPath, whose fields
    // wrap ids. Each level adds four spaces, so the text "gain", at four spaces in a lone id and
    // eight in device_path_multi, stands at twelve here.
    check_rows({
        row("DeviceParamPath", device_path(),
            "DeviceParamPath { channel: ChannelId(" + u1 + "), step: StepId(" + u2 +
                "), param: DeviceParamId(\"gain\") }",
            device_path_multi),
        row("InputPath CoreInput", InputPath{InputPath::CoreInput{CoreInputId::checked("bpm")}},
            "CoreInput(CoreInputId(\"bpm\"))", "CoreInput(\n    CoreInputId(\n        \"bpm\",\n    ),\n)"),
        row("InputPath InstanceInput",
            InputPath{InputPath::InstanceInput{instance, id_of<ClipInputId>(0x22)}},
            "InstanceInput { instance: InstanceId(" + u1 + "), input: ClipInputId(" + u2 + ") }",
            "InstanceInput {\n    instance: InstanceId(\n        " + u1 +
                ",\n    ),\n    input: ClipInputId(\n        " + u2 + ",\n    ),\n}"),
        row("InputPath InstanceContext", InputPath{InputPath::InstanceContext{instance, ContextKind::tempo}},
            "InstanceContext { instance: InstanceId(" + u1 + "), context: Tempo }",
            "InstanceContext {\n    instance: InstanceId(\n        " + u1 +
                ",\n    ),\n    context: Tempo,\n}"),
        row("InputPath DeviceParam", InputPath{InputPath::DeviceParam{device_path()}},
            "DeviceParam(DeviceParamPath { channel: ChannelId(" + u1 + "), step: StepId(" + u2 +
                "), param: DeviceParamId(\"gain\") })",
            "DeviceParam(\n    DeviceParamPath {\n        channel: ChannelId(\n            " + u1 +
                ",\n        ),\n        step: StepId(\n            " + u2 +
                ",\n        ),\n        param: DeviceParamId(\n            \"gain\",\n        ),\n    },\n)"),
        row("InputPath ModulatorParam",
            InputPath{InputPath::ModulatorParam{id_of<ModulatorId>(0x33), ModulatorParamId::checked("rate")}},
            "ModulatorParam { modulator: ModulatorId(" + u3 + "), param: ModulatorParamId(\"rate\") }",
            "ModulatorParam {\n    modulator: ModulatorId(\n        " + u3 +
                ",\n    ),\n    param: ModulatorParamId(\n        \"rate\",\n    ),\n}"),
        row("StoredValueTarget Core",
            StoredValueTarget{StoredValueTarget::Core{CoreInputId::checked("count")}},
            "Core(CoreInputId(\"count\"))", "Core(\n    CoreInputId(\n        \"count\",\n    ),\n)"),
        row("StoredValueTarget Instance",
            StoredValueTarget{StoredValueTarget::Instance{instance, id_of<ClipInputId>(0x22)}},
            "Instance { instance: InstanceId(" + u1 + "), input: ClipInputId(" + u2 + ") }",
            "Instance {\n    instance: InstanceId(\n        " + u1 +
                ",\n    ),\n    input: ClipInputId(\n        " + u2 + ",\n    ),\n}"),
        row("StoredValueTarget InstanceContext",
            StoredValueTarget{StoredValueTarget::InstanceContext{instance, ContextKind::tempo}},
            "InstanceContext { instance: InstanceId(" + u1 + "), context: Tempo }",
            "InstanceContext {\n    instance: InstanceId(\n        " + u1 +
                ",\n    ),\n    context: Tempo,\n}"),
        row("AlreadyPlaced", AlreadyPlaced{instance, id_of<LaneId>(0x22)},
            "AlreadyPlaced { instance: InstanceId(" + u1 + "), lane: LaneId(" + u2 + ") }",
            "AlreadyPlaced {\n    instance: InstanceId(\n        " + u1 +
                ",\n    ),\n    lane: LaneId(\n        " + u2 + ",\n    ),\n}"),
    });
}

// Plain enum values print as a single word in both layouts, as with ValueKind::bool_, which gives
// "Bool". Types that carry a value put it in brackets after the name, and the multi-line form then
// opens a line for it, even for something as short as true.
TEST(DebugText, SourcesKindsAndValues)
{
    // A whole decimal keeps its ".0", so Decimal(120.0) still looks like a decimal. 0.1f prints as
    // 0.1, the shortest digits that read back as the same float, not the longer expansion of its
    // stored value. Notes carry no layout and so have no brackets, while stereo audio prints as
    // Audio(Stereo).
    check_rows({
        row("Source Input", Source::input(id_of<ClipInputId>(0x11)), "Input(ClipInputId(" + u1 + "))",
            "Input(\n    ClipInputId(\n        " + u1 + ",\n    ),\n)"),
        row("Source Modulator", Source::modulator(id_of<ModulatorId>(0x11)),
            "Modulator(ModulatorId(" + u1 + "))",
            "Modulator(\n    ModulatorId(\n        " + u1 + ",\n    ),\n)"),
        row("Source Context", Source::context(ContextKind::tempo), "Context(Tempo)",
            "Context(\n    Tempo,\n)"),
        row("ContextKind", ContextKind::tempo, "Tempo", "Tempo"),
        row("SourceRole Base", SourceRole::base, "Base", "Base"),
        row("SourceRole Modulation", SourceRole::modulation, "Modulation", "Modulation"),
        row("ValueKind Bool", ValueKind::bool_, "Bool", "Bool"),
        row("ValueKind Integer", ValueKind::integer, "Integer", "Integer"),
        row("ValueKind Decimal", ValueKind::decimal, "Decimal", "Decimal"),
        row("ScalarValue Bool", ScalarValue::boolean(true), "Bool(true)", "Bool(\n    true,\n)"),
        row("ScalarValue Bool false", ScalarValue::boolean(false), "Bool(false)", "Bool(\n    false,\n)"),
        row("ScalarValue Integer", ScalarValue::integer(-16777216), "Integer(-16777216)",
            "Integer(\n    -16777216,\n)"),
        row("ScalarValue Decimal whole", ScalarValue::decimal(120.0f), "Decimal(120.0)",
            "Decimal(\n    120.0,\n)"),
        row("ScalarValue Decimal fraction", ScalarValue::decimal(0.1f), "Decimal(0.1)",
            "Decimal(\n    0.1,\n)"),
        row("ChannelLayout Mono", ChannelLayout::mono, "Mono", "Mono"),
        row("ChannelLayout Stereo", ChannelLayout::stereo, "Stereo", "Stereo"),
        row("ChannelType stereo", ChannelType::audio(ChannelLayout::stereo), "Audio(Stereo)",
            "Audio(\n    Stereo,\n)"),
        row("ChannelType notes", ChannelType::notes(), "Notes", "Notes"),
    });
}

// Three shapes occur among the issues. DependencyCycle holds nothing and is a bare word.
// DanglingSource, MissingAsset and ClipRangePastAssetEnd wrap an unnamed value in round brackets.
// The others are records with named fields, and a single field, as in DanglingInstanceRef, does
// not turn a record into a tuple.
TEST(DebugText, DocumentIssues)
{
    using I = DocumentIssue;
    ChannelId channel = id_of<ChannelId>(0x11);
    // Target and source are shared by the two mismatch rows that name both, SourceTypeMismatch and
    // MappingShapeMismatch. The first of them also prints the role.
    InputPath target{InputPath::CoreInput{CoreInputId::checked("bpm")}};
    Source source = Source::context(ContextKind::tempo);
    // Four issues hold only a channel. Their expected texts are the issue name, a space and this
    // tail, so a renamed field is corrected here once for all four.
    const std::string channel_single = "{ channel: ChannelId(" + u1 + ") }";
    // The tail starts in the middle of a line, after the issue name, yet its closing brace stands
    // at column zero, because the indent counts nesting and not the position of the opening brace.
    const std::string channel_multi = "{\n    channel: ChannelId(\n        " + u1 + ",\n    ),\n}";
    // C++ joins neighbouring literals with nothing between them, and some of these break inside an
    // indent: six spaces end one piece and two begin the next, which makes the eight in front of a
    // closing bracket. Trimming either piece changes the expected text.
    check_rows({
        row("DependencyCycle", I{I::DependencyCycle{}}, "DependencyCycle", "DependencyCycle"),
        row("DanglingInstanceRef", I{I::DanglingInstanceRef{id_of<InstanceId>(0x11)}},
            "DanglingInstanceRef { instance: InstanceId(" + u1 + ") }",
            "DanglingInstanceRef {\n    instance: InstanceId(\n        " + u1 + ",\n    ),\n}"),
        row("ChannelType", I{I::ChannelType{channel}}, "ChannelType " + channel_single,
            "ChannelType " + channel_multi),
        row("ChannelInputTypeMismatch", I{I::ChannelInputTypeMismatch{channel}},
            "ChannelInputTypeMismatch " + channel_single, "ChannelInputTypeMismatch " + channel_multi),
        row("DanglingSource", I{I::DanglingSource{Source::modulator(id_of<ModulatorId>(0x22))}},
            "DanglingSource(Modulator(ModulatorId(" + u2 + ")))",
            "DanglingSource(\n    Modulator(\n        ModulatorId(\n            " + u2 +
                ",\n        ),\n    ),\n)"),
        row("DanglingChannelSource", I{I::DanglingChannelSource{channel}},
            "DanglingChannelSource " + channel_single, "DanglingChannelSource " + channel_multi),
        row("MixerSendCycle", I{I::MixerSendCycle{channel}}, "MixerSendCycle " + channel_single,
            "MixerSendCycle " + channel_multi),
        row("SourceTypeMismatch", I{I::SourceTypeMismatch{target, source, SourceRole::modulation}},
            "SourceTypeMismatch { target: CoreInput(CoreInputId(\"bpm\")), source: Context(Tempo), role: "
            "Modulation }",
            "SourceTypeMismatch {\n    target: CoreInput(\n        CoreInputId(\n            \"bpm\",\n      "
            "  ),\n"
            "    ),\n    source: Context(\n        Tempo,\n    ),\n    role: Modulation,\n}"),
        row("MappingShapeMismatch", I{I::MappingShapeMismatch{target, source}},
            "MappingShapeMismatch { target: CoreInput(CoreInputId(\"bpm\")), source: Context(Tempo) }",
            "MappingShapeMismatch {\n    target: CoreInput(\n        CoreInputId(\n            \"bpm\",\n    "
            "    ),\n"
            "    ),\n    source: Context(\n        Tempo,\n    ),\n}"),
        row("StoredValueKindMismatch",
            I{I::StoredValueKindMismatch{
                StoredValueTarget{StoredValueTarget::Core{CoreInputId::checked("bpm")}}}},
            "StoredValueKindMismatch { target: Core(CoreInputId(\"bpm\")) }",
            "StoredValueKindMismatch {\n    target: Core(\n        CoreInputId(\n            \"bpm\",\n      "
            "  ),\n"
            "    ),\n}"),
        row("MissingAsset", I{I::MissingAsset{id_of<AssetId>(0x33)}}, "MissingAsset(AssetId(" + u3 + "))",
            "MissingAsset(\n    AssetId(\n        " + u3 + ",\n    ),\n)"),
        row("ClipRangePastAssetEnd", I{I::ClipRangePastAssetEnd{id_of<AssetId>(0x33)}},
            "ClipRangePastAssetEnd(AssetId(" + u3 + "))",
            "ClipRangePastAssetEnd(\n    AssetId(\n        " + u3 + ",\n    ),\n)"),
    });
}

// Drives DebugWriter directly. A chain names the value, adds its fields in order and ends with
// finish(), and the text is read from the string only after that.
TEST(DebugText, RecordsAndTuplesOfSeveralFields)
{
    // The shapes themselves, with more than one tuple field and an empty record.
    std::string single;
    // The writer puts its output into the string passed in, which must outlive it. The flag picks
    // the layout: false for a single line, true for several.
    DebugWriter one_line(single, false);
    // A bare "x" would be passed as a char pointer, and C++ prefers turning a pointer into bool to
    // building a string_view from it. Naming the type makes it text, which is why it comes out
    // quoted.
    one_line.tuple("Pair").field(std::int32_t{1}).field(std::string_view("x")).finish();
    // On a single line the comma only separates fields, with none after the last.
    EXPECT_EQ(single, "Pair(1, \"x\")");
    std::string multi;
    DebugWriter lines(multi, true);
    lines.tuple("Pair").field(std::int32_t{1}).field(2.5).finish();
    // Across lines each field ends with a comma, the last one too.
    EXPECT_EQ(multi, "Pair(\n    1,\n    2.5,\n)");
    std::string empty;
    DebugWriter bare(empty, true);
    // A record without fields prints its name alone. Even in the multi-line layout there are no
    // empty braces and no line break.
    bare.record("Empty").finish();
    EXPECT_EQ(empty, "Empty");
}

// Names come out with capitals at word starts whatever their C++ spelling: to_stereo gives
// ToStereo and i64 gives I64. Types from Tarnel go through the same debug_text calls as the
// document's own.
TEST(DebugText, KindsOfDevicesCoresAndTarnelTypes)
{
    using corvane::document::clip::core::ClipCoreKind;
    using corvane::document::clip::mixer::device::DeviceKind;
    using tarnel::data_type::DataType;
    using tarnel::data_type::PrimitiveType;
    // A vector type is a tuple of two unnamed fields, the element type and then the lane count, so
    // the multi-line form gives each its own line. 65535 prints in full, with no sign or digit
    // grouping.
    check_rows({
        row("DeviceKind Gain", DeviceKind::gain, "Gain", "Gain"),
        row("DeviceKind ToStereo", DeviceKind::to_stereo, "ToStereo", "ToStereo"),
        row("DeviceKind Subtractive", DeviceKind::subtractive, "Subtractive", "Subtractive"),
        row("ClipCoreKind Audio", ClipCoreKind::audio, "Audio", "Audio"),
        row("ClipCoreKind Timeline", ClipCoreKind::timeline, "Timeline", "Timeline"),
        row("PrimitiveType", PrimitiveType::i64, "I64", "I64"),
        row("DataType Primitive", DataType::primitive(PrimitiveType::f32), "Primitive(F32)",
            "Primitive(\n    F32,\n)"),
        row("DataType Vector", DataType::vector(PrimitiveType::f64, 65535), "Vector(F64, 65535)",
            "Vector(\n    F64,\n    65535,\n)"),
    });
    // The compact forms are Tarnel's own.
    DataType vector = DataType::vector(PrimitiveType::bool_, 2);
    // Both functions are called by qualified name because the argument is a Tarnel type: an
    // unqualified call could also find Tarnel's function through the argument. The two results
    // have different types, hence view() on the second.
    EXPECT_EQ(corvane::document::debug_text(vector), tarnel::data_type::debug_text(vector).view());
}

// Three things have to agree for each kind: its numeric tag, its place in all_clip_core_kinds and
// its two names. Reordering the enum or the list without the other fails here.
TEST(DebugText, ClipCoreKindNamesFollowTheTagOrder)
{
    using namespace corvane::document::clip::core;
    // Both arrays are indexed by the tag, so entry 4 is "Loop" here and "loop" below. The loop
    // runs to the size of all_clip_core_kinds, not to the size of these arrays, so a new kind
    // needs a new entry in both, at the position of its tag.
    const std::string_view variants[] = {"Audio", "Stack", "Sequence", "Choice", "Loop", "Notes", "Timeline"};
    const std::string_view json[] = {"audio", "stack", "sequence", "choice", "loop", "notes", "timeline"};
    for (std::size_t code = 0; code < all_clip_core_kinds.size(); ++code)
    {
        ClipCoreKind kind = all_clip_core_kinds[code];
        // Place and tag are equal for each kind, which lets one index serve the list and both name
        // arrays.
        EXPECT_EQ(static_cast<std::size_t>(kind), code);
        EXPECT_EQ(variant_name(kind), variants[code]);
        EXPECT_EQ(json_name(kind), json[code]);
        // Reading the JSON name back gives the kind it was written from, so no two kinds can share
        // a JSON name.
        EXPECT_EQ(clip_core_kind_from_json_name(json[code]), kind);
    }
    // The lookup is case-sensitive and knows JSON names only: "audio" is found, but the debug name
    // "Audio" gives an empty result.
    EXPECT_EQ(clip_core_kind_from_json_name("Audio"), std::nullopt);
    // kind_of takes the kind from the alternative the core holds, here a default-built loop core.
    AnyClipCore core{loop::LoopCore{}};
    EXPECT_EQ(kind_of(core), ClipCoreKind::loop);
}

// The printed names of errors do not always follow the C++ names. In ContextValuesError, WrongKind
// prints as Kind, OutOfRange as OutOfBounds and Duplicate as Repeated. In AudioReadError, NoAudio
// prints as Empty and UnsupportedChannels as UnsupportedChannelCount. Renaming a C++ type must
// therefore leave these texts alone.
TEST(DebugText, DocumentErrors)
{
    using corvane::document::asset::BeyondFrameRange;
    using corvane::document::asset_scans::AudioReadError;
    using corvane::document::clip::inputs::InputSettingError;
    using corvane::document::clip::mixer::ChannelTypeError;
    using corvane::document::clip::mixer::ChannelTypeErrorKind;
    using corvane::document::clip::mixer::device::DeviceKind;
    using corvane::document::storage::clipboard::ClipboardError;
    using corvane::document::tree::TreeInsertError;
    using C = ContextValuesError;
    // Print order can differ from construction order too: ChannelTypeError is built from kind,
    // input, device and step, and prints them in reverse. In the Unreadable row the path a\"b.wav
    // contains a backslash and a quote, and both are escaped. The format number 4294967295 needs
    // unsigned printing, since as a signed 32-bit value it would read -1, and the frame count
    // 5000000000 does not fit in 32 bits at all.
    check_rows({
        row("ClipInsertError IdAlreadyTaken", ClipInsertError{ClipInsertError::IdAlreadyTaken{}},
            "IdAlreadyTaken", "IdAlreadyTaken"),
        row("ClipInsertError LocationError",
            ClipInsertError{ClipInsertError::LocationError{TreeInsertError::index_out_or_bounds}},
            "LocationError(IndexOutOrBounds)", "LocationError(\n    IndexOutOrBounds,\n)"),
        row("InputSettingError WrongKind", InputSettingError::wrong_kind, "WrongKind", "WrongKind"),
        row("InputSettingError NotFinite", InputSettingError::not_finite, "NotFinite", "NotFinite"),
        row("InputSettingError SpanOverflows", InputSettingError::span_overflows, "SpanOverflows",
            "SpanOverflows"),
        row("InputSettingError BeyondExactInteger", InputSettingError::beyond_exact_integer,
            "BeyondExactInteger", "BeyondExactInteger"),
        row("ContextValuesError Kind",
            C{C::WrongKind{ContextKind::tempo, ValueKind::decimal, ValueKind::bool_}},
            "Kind { context: Tempo, expected: Decimal, found: Bool }",
            "Kind {\n    context: Tempo,\n    expected: Decimal,\n    found: Bool,\n}"),
        row("ContextValuesError OutOfBounds", C{C::OutOfRange{ContextKind::tempo, 1e16f, 20.0f, 999.5f}},
            "OutOfBounds { context: Tempo, value: 1e16, min: 20.0, max: 999.5 }",
            "OutOfBounds {\n    context: Tempo,\n    value: 1e16,\n    min: 20.0,\n    max: 999.5,\n}"),
        row("ContextValuesError Missing", C{C::Missing{ContextKind::tempo}}, "Missing { context: Tempo }",
            "Missing {\n    context: Tempo,\n}"),
        row("ContextValuesError Repeated", C{C::Duplicate{ContextKind::tempo}}, "Repeated { context: Tempo }",
            "Repeated {\n    context: Tempo,\n}"),
        row("AudioReadError Unreadable",
            AudioReadError{AudioReadError::Unreadable{"a\\\"b.wav", "end of file"}},
            "Unreadable { path: \"a\\\\\\\"b.wav\", reason: \"end of file\" }",
            "Unreadable {\n    path: \"a\\\\\\\"b.wav\",\n    reason: \"end of file\",\n}"),
        row("AudioReadError NoSampleRate", AudioReadError{AudioReadError::NoSampleRate{"x.wav"}},
            "NoSampleRate { path: \"x.wav\" }", "NoSampleRate {\n    path: \"x.wav\",\n}"),
        row("AudioReadError UnsupportedChannelCount",
            AudioReadError{AudioReadError::UnsupportedChannels{"x.wav", 6}},
            "UnsupportedChannelCount { path: \"x.wav\", count: 6 }",
            "UnsupportedChannelCount {\n    path: \"x.wav\",\n    count: 6,\n}"),
        row("AudioReadError Empty", AudioReadError{AudioReadError::NoAudio{"x.wav"}},
            "Empty { path: \"x.wav\" }", "Empty {\n    path: \"x.wav\",\n}"),
        // The reader keeps the found count first; the form lists the declared one first.
        row("AudioReadError Truncated", AudioReadError{AudioReadError::Truncated{"x.wav", 10, 12}},
            "Truncated { path: \"x.wav\", declared: 12, found: 10 }",
            "Truncated {\n    path: \"x.wav\",\n    declared: 12,\n    found: 10,\n}"),
        row("ClipboardError Foreign", ClipboardError{ClipboardError::Foreign{}}, "Foreign", "Foreign"),
        row("ClipboardError OtherFormat", ClipboardError{ClipboardError::OtherFormat{4294967295u}},
            "OtherFormat { format: 4294967295 }", "OtherFormat {\n    format: 4294967295,\n}"),
        row("ClipboardError Malformed", ClipboardError{ClipboardError::Malformed{base::Error{"bad\tjson"}}},
            "Malformed(Error { message: \"bad\\tjson\" })",
            "Malformed(\n    Error {\n        message: \"bad\\tjson\",\n    },\n)"),
        row("ClipboardError NoDevices", ClipboardError{ClipboardError::NoDevices{}}, "NoDevices",
            "NoDevices"),
        row("ChannelTypeErrorKind", ChannelTypeErrorKind::bypassed_type_change, "BypassedTypeChange",
            "BypassedTypeChange"),
        row("ChannelTypeError",
            ChannelTypeError{ChannelTypeErrorKind::unsupported_input, ChannelType::audio(ChannelLayout::mono),
                             DeviceKind::to_stereo, id_of<StepId>(0x11)},
            "ChannelTypeError { step: StepId(" + u1 +
                "), device: ToStereo, input: Audio(Mono), kind: "
                "UnsupportedInput }",
            "ChannelTypeError {\n    step: StepId(\n        " + u1 +
                ",\n    ),\n    device: ToStereo,\n    input: Audio(\n        Mono,\n    ),\n    kind: "
                "UnsupportedInput,\n}"),
        row("BeyondFrameRange", BeyondFrameRange{5000000000}, "BeyondFrameRange { frames: 5000000000 }",
            "BeyondFrameRange {\n    frames: 5000000000,\n}"),
    });
}

// A load failure pairs a kind with an optional reason. Without a reason it prints as a bare word,
// and with one as a record with the reason quoted and escaped.
TEST(DebugText, ScanOutcomesAndSystemErrors)
{
    using corvane::run::LoadFailureCause;
    using corvane::run::LoadFailureKind;
    using wobrix::io::format::DecoderError;
    using wobrix::io::format::IoErrorKind;
    // DecoderError::io takes kind, message and code, but its text puts the code before the
    // message. A decoding error has neither kind nor code, and its record shows the message only.
    check_rows({
        row("scan Missing", LoadFailureCause{LoadFailureKind::missing, std::nullopt}, "Missing", "Missing"),
        row("scan TooLong", LoadFailureCause{LoadFailureKind::too_long, std::nullopt}, "TooLong", "TooLong"),
        row("scan Unopenable", LoadFailureCause{LoadFailureKind::unopenable, "No \"such\" file"},
            "Unopenable { reason: \"No \\\"such\\\" file\" }",
            "Unopenable {\n    reason: \"No \\\"such\\\" file\",\n}"),
        row("scan ShapeMismatch", LoadFailureCause{LoadFailureKind::shape_mismatch, "rate\n"},
            "ShapeMismatch { reason: \"rate\\n\" }", "ShapeMismatch {\n    reason: \"rate\\n\",\n}"),
        row("io with a number", DecoderError::io(IoErrorKind::not_found, "No such file or directory", 2),
            "Io { kind: NotFound, code: 2, message: \"No such file or directory\" }",
            "Io {\n    kind: NotFound,\n    code: 2,\n    message: \"No such file or directory\",\n}"),
        row("decoding", DecoderError::decode("bad frame"), "Decode { message: \"bad frame\" }",
            "Decode {\n    message: \"bad frame\",\n}"),
    });
}

// Fixes where floats change to exponent form: at 1e16 and above, and below 1e-4 for values other
// than zero. The sign plays no part, so -1e16 follows the same rule.
TEST(DebugText, FloatsAtTheExponentBoundaries)
{
    struct Case
    {
        // The type matters for the digits: widened to double, 0.1f would need 0.10000000149011612
        // to read back unchanged, where 0.1 is enough for a float.
        float value;
        std::string expected;
    };
    // Values stand in pairs around each limit. 9999999e9f, just under 1e16, prints its shortest
    // digits padded with zeros, while 1e16f changes form. 1e-4f stays plain and 9.9e-5f does not.
    // Zero is below the lower limit but prints as 0.0, and negative zero keeps its sign.
    const Case cases[] = {
        {9999999e9f, "9999999000000000.0"},
        {1e16f, "1e16"},
        {-1e16f, "-1e16"},
        {1e-4f, "0.0001"},
        {9.9e-5f, "9.9e-5"},
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {0.1f, "0.1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        // The float travels inside an OutOfRange error, so the test goes through the public
        // debug_text as callers do. The limits 20 and 999 stay constant and only the value's text
        // changes between cases.
        ContextValuesError range{ContextValuesError::OutOfRange{ContextKind::tempo, c.value, 20.0f, 999.0f}};
        EXPECT_EQ(debug_text(range),
                  "OutOfBounds { context: Tempo, value: " + c.expected + ", min: 20.0, max: 999.0 }");
    }
}

// Display texts are separate from debug texts: Source::input prints here as a lower-case word and
// the bare id, where the debug form is Input(ClipInputId(...)).
TEST(DisplayText, SourcesAndFrameRange)
{
    EXPECT_EQ(text(Source::input(id_of<ClipInputId>(0x11))), "input " + u1);
    EXPECT_EQ(text(Source::modulator(id_of<ModulatorId>(0x22))), "modulator " + u2);
    EXPECT_EQ(text(Source::context(ContextKind::tempo)), "context Tempo");
    // 4294967295 is the largest unsigned 32-bit number, and 5000000000 lies above it, so the frame
    // count must be kept in a wider type to be reported unchanged.
    EXPECT_EQ(asset::BeyondFrameRange{5000000000}.message(),
              "5000000000 frames, past the 4294967295 Corvane Vessik handles");
    // Building the value checks nothing, and message() puts any count into the same sentence, even
    // 0, which is not past the limit. Deciding whether a count is too large is up to whoever
    // creates the error.
    EXPECT_EQ(asset::BeyondFrameRange{0}.message(), "0 frames, past the 4294967295 Corvane Vessik handles");
}

} // namespace document_debug_text_test
