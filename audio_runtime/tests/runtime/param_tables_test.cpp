// The parameter tables of the playing build, found and missed by every variant of their keys, and the voice
// look-up without a build.

#include "audio_runtime/src/runtime/triggers.h"
#include "audio_runtime/tests/runtime/runtime_fixture.h"
#include "audio_runtime/tests/runtime/set_build_support.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <mutex>
#include <optional>

namespace audio_runtime::testing
{
namespace runtime_param_tables_test
{

using corvane::document::ChannelId;
using corvane::document::ClipInputId;
using corvane::document::CoreInputId;
using corvane::document::DeviceParamId;
using corvane::document::DeviceParamPath;
using corvane::document::InputPath;
using corvane::document::InstanceId;
using corvane::document::ModulatorId;
using corvane::document::ModulatorParamId;
using corvane::document::Source;
using corvane::document::StepId;
using corvane::document::clip::context::ContextKind;

constexpr std::uint32_t block = 256;

// An identifier whose last byte is `n`.
base::Uuid uuid(std::uint8_t n)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[15] = n;
    return base::Uuid(bytes);
}

template <class Id> Id text(const char* value)
{
    return Id::from_text(value).value();
}

TEST(ParamTables, FindAndMissByEveryKeyVariant)
{
    RuntimeFixture fixture(block);
    runtime::AudioRuntime& runtime = fixture.runtime();
    const ClipId clip = named_clip("clip");
    const ClipId other = named_clip("other");
    const InputPath core{InputPath::CoreInput{text<CoreInputId>("gain")}};
    const InputPath instance_input{InputPath::InstanceInput{InstanceId{uuid(1)}, ClipInputId{uuid(2)}}};
    const InputPath instance_context{InputPath::InstanceContext{InstanceId{uuid(1)}, ContextKind::tempo}};
    const DeviceParamPath device{ChannelId{uuid(3)}, StepId{uuid(4)}, text<DeviceParamId>("cutoff")};
    const InputPath device_param{InputPath::DeviceParam{device}};
    const InputPath modulator_param{
        InputPath::ModulatorParam{ModulatorId{uuid(5)}, text<ModulatorParamId>("rate")}};
    const Source by_input = Source::input(ClipInputId{uuid(6)});
    const Source by_modulator = Source::modulator(ModulatorId{uuid(6)});
    const Source by_context = Source::context(ContextKind::tempo);

    struct Case
    {
        const char* name;
        std::function<std::optional<std::uint64_t>()> find;
        std::optional<std::uint64_t> want;
    };
    const auto trigger = [&](ClipId c, InputPath target, Source source) {
        return [&runtime, c, target, source]
        { return runtime_find_trigger_target(runtime, c, target, source); };
    };
    const auto voice = [&](ClipId c, DeviceParamPath path)
    { return [&runtime, c, path] { return runtime_find_voice(runtime, c, path); }; };
    const auto param = [&](ClipId c, ModulatorId modulator, ModulatorParamId id)
    { return [&runtime, c, modulator, id] { return runtime_find_param(runtime, c, modulator, id); }; };
    const Case before[] = {
        {"a trigger target without a build", trigger(clip, core, by_input), std::nullopt},
        {"a device parameter without a build", voice(clip, device), std::nullopt},
        {"a modulator parameter without a build",
         param(clip, ModulatorId{uuid(5)}, text<ModulatorParamId>("rate")), std::nullopt},
    };
    for (const Case& c : before)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.find(), c.want);
    }

    // A voice the registry holds, but no build to read its clip's params from.
    {
        std::lock_guard lock(runtime.shared().registry.lock);
        runtime.shared().registry.voices.emplace(3, clip);
    }
    EXPECT_EQ(runtime.lookup_voice(3, 0).kind, corvane::run::VoiceParamType::Kind::none);

    corvane::run::LiveBuild live;
    const auto depth = [&](InputPath target, Source source) {
        return corvane::build::DepthParamKey{target, clip, source};
    };
    live.trigger_targets = {{depth(core, by_input), tarnel::hir::ParamId(1)},
                            {depth(instance_input, by_modulator), tarnel::hir::ParamId(2)},
                            {depth(instance_context, by_context), tarnel::hir::ParamId(3)},
                            {depth(device_param, by_input), tarnel::hir::ParamId(4)},
                            {depth(modulator_param, by_modulator), tarnel::hir::ParamId(5)}};
    live.voice_targets = {{corvane::build::DeviceParamKey{clip, device}, tarnel::hir::ParamId(6)}};
    live.param_targets = {
        {corvane::build::ModulatorParamKey{clip, ModulatorId{uuid(5)}, text<ModulatorParamId>("rate")},
         tarnel::hir::ParamId(7)}};
    runtime.current_build() = std::make_shared<const corvane::run::LiveBuild>(std::move(live));

    const Case cases[] = {
        {"a core input", trigger(clip, core, by_input), 1},
        {"an instance input", trigger(clip, instance_input, by_modulator), 2},
        {"an instance context", trigger(clip, instance_context, by_context), 3},
        {"a device parameter target", trigger(clip, device_param, by_input), 4},
        {"a modulator parameter target", trigger(clip, modulator_param, by_modulator), 5},
        {"another clip", trigger(other, core, by_input), std::nullopt},
        {"a source of another kind with the same identifier", trigger(clip, core, by_modulator),
         std::nullopt},
        {"a source of another identifier", trigger(clip, core, Source::input(ClipInputId{uuid(7)})),
         std::nullopt},
        {"a core input of a longer name",
         trigger(clip, InputPath{InputPath::CoreInput{text<CoreInputId>("gains")}}, by_input), std::nullopt},
        {"an instance input of another instance",
         trigger(clip, InputPath{InputPath::InstanceInput{InstanceId{uuid(9)}, ClipInputId{uuid(2)}}},
                 by_modulator),
         std::nullopt},
        {"an instance input of another input",
         trigger(clip, InputPath{InputPath::InstanceInput{InstanceId{uuid(1)}, ClipInputId{uuid(9)}}},
                 by_modulator),
         std::nullopt},
        {"another instance's context",
         trigger(clip, InputPath{InputPath::InstanceContext{InstanceId{uuid(9)}, ContextKind::tempo}},
                 by_context),
         std::nullopt},
        {"a modulator parameter of another modulator",
         trigger(clip,
                 InputPath{InputPath::ModulatorParam{ModulatorId{uuid(9)}, text<ModulatorParamId>("rate")}},
                 by_modulator),
         std::nullopt},
        {"the device path of another kind", trigger(clip, device_param, by_modulator), std::nullopt},
        {"a device parameter", voice(clip, device), 6},
        {"a device parameter of another clip", voice(other, device), std::nullopt},
        {"a device parameter of another channel",
         voice(clip, DeviceParamPath{ChannelId{uuid(9)}, StepId{uuid(4)}, text<DeviceParamId>("cutoff")}),
         std::nullopt},
        {"a device parameter of another step",
         voice(clip, DeviceParamPath{ChannelId{uuid(3)}, StepId{uuid(9)}, text<DeviceParamId>("cutoff")}),
         std::nullopt},
        {"a device parameter of a shorter name",
         voice(clip, DeviceParamPath{ChannelId{uuid(3)}, StepId{uuid(4)}, text<DeviceParamId>("cutof")}),
         std::nullopt},
        {"a modulator parameter", param(clip, ModulatorId{uuid(5)}, text<ModulatorParamId>("rate")), 7},
        {"a modulator parameter of another clip",
         param(other, ModulatorId{uuid(5)}, text<ModulatorParamId>("rate")), std::nullopt},
        {"another modulator", param(clip, ModulatorId{uuid(9)}, text<ModulatorParamId>("rate")),
         std::nullopt},
        {"another parameter name", param(clip, ModulatorId{uuid(5)}, text<ModulatorParamId>("rata")),
         std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.find(), c.want);
    }
}

} // namespace runtime_param_tables_test
} // namespace audio_runtime::testing
