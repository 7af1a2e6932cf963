// Debug texts of the document's small values, single-line and multi-line, checked whole.

#include "corvane/src/document/debug_text.h"

#include "corvane/src/document/already_placed.h"
#include "corvane/src/document/data_type/channel_type.h"
#include "corvane/src/document/document_issue.h"
#include "corvane/src/document/input_path.h"
#include "corvane/src/document/source.h"
#include "corvane/src/document/text_id.h"
#include "corvane/src/document/value_kind.h"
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

const std::string u1 = "11111111-1111-1111-1111-111111111111";
const std::string u2 = "22222222-2222-2222-2222-222222222222";
const std::string u3 = "33333333-3333-3333-3333-333333333333";

struct Row
{
    std::string name;
    std::string single;
    std::string multi;
    std::string expected_single;
    std::string expected_multi;
};

template <class T> Row row(std::string name, const T& value, std::string single, std::string multi)
{
    return {std::move(name), debug_text(value), debug_text_multi_line(value), std::move(single),
            std::move(multi)};
}

void check_rows(const std::vector<Row>& rows)
{
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.single, r.expected_single);
        EXPECT_EQ(r.multi, r.expected_multi);
    }
}

// "Name(\n    <text>,\n)": a one-field tuple in the multi-line form.
std::string multi_tuple(const std::string& name, const std::string& text)
{
    return name + "(\n    " + text + ",\n)";
}

DeviceParamPath device_path()
{
    return {id_of<ChannelId>(0x11), id_of<StepId>(0x22), DeviceParamId::checked("gain")};
}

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

TEST(DebugText, PathsAndTargets)
{
    InstanceId instance = id_of<InstanceId>(0x11);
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

TEST(DebugText, SourcesKindsAndValues)
{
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

TEST(DebugText, DocumentIssues)
{
    using I = DocumentIssue;
    ChannelId channel = id_of<ChannelId>(0x11);
    InputPath target{InputPath::CoreInput{CoreInputId::checked("bpm")}};
    Source source = Source::context(ContextKind::tempo);
    const std::string channel_single = "{ channel: ChannelId(" + u1 + ") }";
    const std::string channel_multi = "{\n    channel: ChannelId(\n        " + u1 + ",\n    ),\n}";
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

TEST(DebugText, RecordsAndTuplesOfSeveralFields)
{
    // The shapes themselves, with more than one tuple field and an empty record.
    std::string single;
    DebugWriter one_line(single, false);
    one_line.tuple("Pair").field(std::int32_t{1}).field(std::string_view("x")).finish();
    EXPECT_EQ(single, "Pair(1, \"x\")");
    std::string multi;
    DebugWriter lines(multi, true);
    lines.tuple("Pair").field(std::int32_t{1}).field(2.5).finish();
    EXPECT_EQ(multi, "Pair(\n    1,\n    2.5,\n)");
    std::string empty;
    DebugWriter bare(empty, true);
    bare.record("Empty").finish();
    EXPECT_EQ(empty, "Empty");
}

} // namespace document_debug_text_test
