// Triggers, preview note-offs and the parameter tables of the playing build, through a runtime over a
// scripted host; and the stops of taking a build and starting a trigger.

#include "audio_runtime/src/runtime/triggers.h"
#include "audio_runtime/tests/runtime/runtime_fixture.h"
#include "audio_runtime/tests/runtime/set_build_support.h"

#include "base/src/log.h"
#include "base/testing/stop_pattern.h"
#include "corvane/src/build/build.h"
#include "corvane/src/document/document.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace audio_runtime::testing
{
namespace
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
using corvane::run::AtomValue;
using corvane::run::ParamOverride;
using parvo::loop::SendResult;
using runtime::StartResult;

constexpr std::uint32_t block = 256;

// The build of a silent clip, one with an F32 voice param, and one that plays through the stand-in.
struct Clips
{
    ClipId plain = named_clip("plain");
    ClipId with_param = named_clip("param");
    ClipId stand_in = named_clip("standin");
    std::unique_ptr<corvane::document::Document> document = empty_document();

    bool take(runtime::AudioRuntime& runtime) const
    {
        ClipSpec param{with_param};
        param.voice_params = 1;
        ClipSpec stand{stand_in};
        stand.stand_in = true;
        return runtime.set_build(*make_build({ClipSpec{plain}, param, stand}), {}, *document, nullptr).ok();
    }
};

TEST(Triggers, StartAnswersWithTheRefusalOrTheSend)
{
    RuntimeFixture fixture(block);
    ASSERT_TRUE(fixture.start());
    runtime::AudioRuntime& runtime = fixture.runtime();
    const Clips clips;
    EXPECT_EQ(start_trigger(runtime, clips.plain, 1, {{0, AtomValue::f32(1.0f)}}), StartResult::no_pipeline);
    ASSERT_TRUE(clips.take(runtime));

    struct Case
    {
        const char* name;
        ClipId clip;
        std::vector<ParamOverride> overrides;
        StartResult want;
    };
    const Case cases[] = {
        {"a clip outside the build", named_clip("other"), {}, StartResult::no_pipeline},
        {"a stand-in clip", clips.stand_in, {}, StartResult::uses_stand_in},
        {"an override past the params",
         clips.plain,
         {{0, AtomValue::f32(1.0f)}},
         StartResult::param_out_of_range},
        {"an override of another type", clips.with_param, {{0, AtomValue::i32(1)}}, StartResult::param_type},
        {"a fitting override", clips.with_param, {{0, AtomValue::f32(0.5f)}}, StartResult::sent},
        {"no override", clips.plain, {}, StartResult::sent},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(start_trigger(runtime, c.clip, 7, c.overrides), c.want);
    }
    // The build's batch and the two sends took three slots of the ring.
    EXPECT_EQ(fixture.fill_ring(), 509u);
    EXPECT_EQ(static_cast<int>(start_trigger(runtime, clips.with_param, 7, {{0, AtomValue::f32(0.5f)}})), 8);

    // A lost device stops the loop but leaves the build.
    fixture.host().streams().back()->inject_error(
        parvo::host::PlatformError(parvo::host::PlatformErrorKind::device_not_available, "unplugged"));
    ASSERT_TRUE(fixture.wait_for([](const auto& updates) { return !updates.empty(); }));
    ASSERT_TRUE(runtime.current_build());
    EXPECT_EQ(static_cast<int>(start_trigger(runtime, clips.plain, 7, {})), 7);
}

TEST(Triggers, APreviewNoteOffReachesTheStandInAndTheClipsPipeline)
{
    RuntimeFixture fixture(block);
    ASSERT_TRUE(fixture.start());
    runtime::AudioRuntime& runtime = fixture.runtime();
    const Clips clips;
    // Without a build nothing is sent.
    EXPECT_FALSE(runtime.preview_note_off(clips.plain, 3));
    EXPECT_EQ(fixture.fill_ring(), 512u);
    fixture.pump(block);

    ASSERT_TRUE(clips.take(runtime));
    fixture.pump(block);
    struct Case
    {
        const char* name;
        ClipId clip;
        std::size_t sends;
    };
    for (const Case& c : {Case{"a clip outside the build: the stand-in only", named_clip("other"), 1},
                          Case{"a clip of the build: the stand-in and its pipeline", clips.plain, 2}})
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(runtime.preview_note_off(c.clip, 3));
        EXPECT_EQ(fixture.fill_ring(), 512u - c.sends);
        fixture.pump(block);
    }
    // With room for one command, the second send is refused though the first went out.
    ASSERT_EQ(fixture.fill_ring(), 512u);
    fixture.pump(block);
    for (int i = 0; i < 511; ++i)
        ASSERT_EQ(
            runtime.audio_loop().send(corvane::run::VoiceCommand(corvane::run::voice_commands::StopAll{})),
            SendResult::sent);
    EXPECT_FALSE(runtime.preview_note_off(clips.plain, 3));
    EXPECT_EQ(fixture.fill_ring(), 0u);
}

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

TEST(Triggers, TheTablesFindAndMissByEveryKeyVariant)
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

// Keeps the loop's start lines off the dying child's output, which must begin with the stop.
class QuietSink final : public base::log::Sink
{
public:
    bool enabled(base::log::Level, std::string_view) const override { return false; }
    void write(const base::log::Record&) override {}
};

TEST(TriggersDeathTest, BrokenGuaranteesStop)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        const char* name;
        std::uint32_t rate;
        std::function<void(RuntimeFixture&)> act;
        const char* message;
    };
    const Clips clips;
    const Case cases[] = {
        {"a stream at rate 0", 0,
         [&](RuntimeFixture& f)
         {
             f.start();
             clips.take(f.runtime());
         },
         "the audio loop runs at a positive rate"},
        {"a block size of 0", 48000,
         [&](RuntimeFixture& f)
         {
             f.start();
             f.runtime().stream_frames(std::nullopt, 0);
             clips.take(f.runtime());
         },
         "buffer size must be nonzero"},
        {"a trigger without its run state", 48000,
         [](RuntimeFixture& f)
         { runtime::send_prepared_trigger(f.runtime(), corvane::run::PreparedTrigger{}); },
         "a prepared trigger holds its state until it starts a voice"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(
            {
                static QuietSink quiet;
                base::log::set_sink(&quiet);
                RuntimeFixture fixture(block, c.rate);
                c.act(fixture);
            },
            vessik_testing::stop_pattern(c.message));
    }
}

} // namespace
} // namespace audio_runtime::testing
