// The target resolution of the clip-edit check: the value kind of each kind of target the fixture wires, and
// TargetNotFound with its text for each way a target can be missing.

#include "backend/src/workspace/project/document/clip_edit_check.h"

#include "backend/tests/workspace/project/document/edit_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>

namespace workspace_project_document_clip_edit_check_test
{

using namespace backend::workspace::project::document;
using namespace document_edit_fixture;
using cd::InputPath;
using cd::ValueKind;

InputPath device_target(cd::ChannelId channel, cd::StepId step, std::string_view key)
{
    return InputPath{
        InputPath::DeviceParam{cd::DeviceParamPath{channel, step, cd::DeviceParamId::checked(key)}}};
}

InputPath modulator_target(cd::ModulatorId modulator, std::string_view key)
{
    return InputPath{InputPath::ModulatorParam{modulator, cd::ModulatorParamId::checked(key)}};
}

InputPath core_target(std::string_view id)
{
    return InputPath{InputPath::CoreInput{cd::CoreInputId::checked(id)}};
}

// The text of a fixture id ending in `tail`.
std::string uuid(std::string_view tail)
{
    return "00000000-0000-00ed-0000-0000000000" + std::string(tail);
}

TEST(ResolveEditTarget, GivesTheKindOfEachTargetOrTargetNotFound)
{
    const cd::Document document = edit_document();
    const cd::InstanceId missing_instance = ids::id<cd::InstanceId>(0x99);
    const struct
    {
        const char* name;
        cd::ClipId clip;
        InputPath target;
        // The kind, or the refusal's text.
        std::variant<ValueKind, std::string> expected;
    } rows[] = {
        {"core input", ids::lead, lead_bpm_target(), ValueKind::decimal},
        {"device parameter", ids::lead, lead_gain_target(), ValueKind::decimal},
        {"pick device parameter", ids::lead, device_target(ids::lead_out, ids::lead_filter, "mode"),
         ValueKind::integer},
        {"modulator parameter", ids::lead, modulator_target(ids::lead_lfo, "bipolar"), ValueKind::bool_},
        {"instance input", ids::layers, lead_layer_cutoff_target(), ValueKind::decimal},
        {"instance context", ids::layers, kick_layer_tempo_target(), ValueKind::decimal},
        {"undeclared core input", ids::lead, core_target("nope"),
         std::string("Input target not found: CoreInput(CoreInputId(\"nope\"))")},
        {"missing channel", ids::lead, device_target(ids::layers_main, ids::lead_filter, "cutoff"),
         std::string("Input target not found: DeviceParam(DeviceParamPath { channel: ChannelId(" +
                     uuid("44") + "), step: StepId(" + uuid("34") +
                     "), param: DeviceParamId(\"cutoff\") })")},
        {"missing step", ids::lead, device_target(ids::lead_out, ids::kick_gain, "gain"),
         std::string("Input target not found: DeviceParam(DeviceParamPath { channel: ChannelId(" +
                     uuid("32") + "), step: StepId(" + uuid("23") + "), param: DeviceParamId(\"gain\") })")},
        {"send step", ids::layers, device_target(ids::layers_drums, ids::layers_send, "gain"),
         std::string("Input target not found: DeviceParam(DeviceParamPath { channel: ChannelId(" +
                     uuid("45") + "), step: StepId(" + uuid("49") + "), param: DeviceParamId(\"gain\") })")},
        {"missing key", ids::lead, device_target(ids::lead_out, ids::lead_filter, "nope"),
         std::string("Input target not found: DeviceParam(DeviceParamPath { channel: ChannelId(" +
                     uuid("32") + "), step: StepId(" + uuid("34") + "), param: DeviceParamId(\"nope\") })")},
        {"missing modulator", ids::lead, modulator_target(ids::layers_random, "rate"),
         std::string("Input target not found: ModulatorParam { modulator: ModulatorId(" + uuid("4b") +
                     "), param: ModulatorParamId(\"rate\") }")},
        {"missing instance", ids::layers,
         InputPath{InputPath::InstanceInput{missing_instance, ids::lead_cutoff}},
         std::string("Input target not found: InstanceInput { instance: InstanceId(" + uuid("99") +
                     "), input: ClipInputId(" + uuid("36") + ") }")},
    };
    for (const auto& row : rows)
    {
        const cd::clip::Clip* clip = document.clip(row.clip);
        ASSERT_NE(clip, nullptr) << row.name;
        const auto resolved = resolve_edit_target(document, *clip, row.target);
        if (const auto* kind = std::get_if<ValueKind>(&row.expected))
        {
            ASSERT_TRUE(resolved.ok()) << row.name << ": " << resolved.error().message();
            EXPECT_EQ(*resolved, *kind) << row.name;
        }
        else
        {
            ASSERT_FALSE(resolved.ok()) << row.name;
            EXPECT_EQ(resolved.error().kind(), EditErrorKind::target_not_found) << row.name;
            EXPECT_EQ(resolved.error().message(), std::get<std::string>(row.expected)) << row.name;
        }
    }
}

} // namespace workspace_project_document_clip_edit_check_test
