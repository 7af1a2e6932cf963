// Configuration choice over scripted devices: the rates a device lists, the first matching range, and the
// start's fallbacks and refusals.

#include "parvo/src/output/config.h"

#include "parvo/src/host/fake_host.h"

#include "base/src/log.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace output_config_test
{

using namespace parvo::output;
using parvo::host::BufferRange;
using parvo::host::DefaultOutputConfig;
using parvo::host::FakeDeviceScript;
using parvo::host::FakeHost;
using parvo::host::OutputConfig;
using parvo::host::OutputConfigRange;
using parvo::host::PlatformError;
using parvo::host::PlatformErrorKind;

// Stands for a buffer range the device does not report. The choice treats it as no limit, so a
// request for 7 frames passes against it.
constexpr std::optional<BufferRange> unknown = std::nullopt;

// Builds one f32 range without checking that lowest is at most highest, which the reversed-range
// case relies on. Leaving out the buffer gives a range that takes any buffer size.
OutputConfigRange range(std::uint16_t channels, std::uint32_t lowest, std::uint32_t highest,
                        std::optional<BufferRange> buffer = unknown)
{
    return {channels, lowest, highest, buffer, parvo::host::SampleFormat::f32};
}

// The two optionals script failures: no ranges means the list cannot be read, which differs from
// an empty list, and no defaults means the default configuration cannot be read. Without a second
// argument the device defaults to 2 channels at 48000 Hz.
FakeDeviceScript scripted(std::optional<std::vector<OutputConfigRange>> ranges,
                          std::optional<DefaultOutputConfig> defaults = DefaultOutputConfig{2, 48000,
                                                                                            unknown})
{
    FakeDeviceScript script;
    script.id = "device";
    script.default_config = defaults;
    script.ranges = std::move(ranges);
    return script;
}

// The one device of a fresh host.
class OneDevice
{
public:
    // The host gets a list of this one device, index 0 as its default and no listing failure, so
    // asking for the default device reaches the scripted one.
    explicit OneDevice(FakeDeviceScript script) : host_({{std::move(script)}, 0, std::nullopt}) {}
    // Fetches the default device again on each call and keeps it in device_. A second call
    // destroys the device handed out before, so bind the reference once if it is needed more than
    // once.
    const parvo::host::Device& operator*() { return *(device_ = host_.default_output_device()); }

private:
    FakeHost host_;
    // Owns the device behind the returned reference, which therefore stays valid until the next
    // dereference or the end of this object. Declared after host_, so it is destroyed first.
    std::unique_ptr<parvo::host::Device> device_;
};

// Listing a device's rates

struct RatesCase
{
    const char* name;
    FakeDeviceScript device;
    // In ascending order with no two ranges touching; empty where the device gives no usable
    // rates, since the listing has no error result.
    std::vector<RateRange> expected;
};

// Changes only the direction and keeps the ranges and defaults, so an empty or missing result can
// come only from the device not being an output.
FakeDeviceScript input_only(FakeDeviceScript script)
{
    script.output = false;
    return script;
}

// Ranges join when they overlap or when the next starts one above the last top: 8000-47999 and
// 48000-48000 become 8000-48000, while 8000-11025 and 22050-48000 stay apart. Sorted by their low
// ends, 22050-48000, 44100-44100 and 48000-96000 collapse to 22050-96000. The top of a merged
// range is the larger of the two, so 44100-48000 inside 8000-96000 does not shrink it. With a top
// of 4294967295, adding one in 32 bits would wrap to 0 and the touching test would fail.
const RatesCase rates_cases[] = {
    {"OtherChannelCountLeftOut",
     scripted({{range(1, 48000, 48000), range(2, 44100, 44100)}}),
     {{44100, 44100}}},
    {"OverlappingTouchingUnsortedMergeInOnePass",
     scripted({{range(2, 44100, 44100), range(2, 48000, 96000), range(2, 22050, 48000)}}),
     {{22050, 96000}}},
    {"TouchingRangesJoin", scripted({{range(2, 48000, 48000), range(2, 8000, 47999)}}), {{8000, 48000}}},
    {"GapKeepsRangesApart",
     scripted({{range(2, 22050, 48000), range(2, 8000, 11025)}}),
     {{8000, 11025}, {22050, 48000}}},
    {"ContainedRangeKeepsLargerTop",
     scripted({{range(2, 8000, 96000), range(2, 44100, 48000)}}),
     {{8000, 96000}}},
    {"TopOfRangeSaturates",
     scripted({{range(2, 100, 4294967295u), range(2, 4294967295u, 4294967295u)}}),
     {{100, 4294967295u}}},
    {"NoRangeOfDefaultChannels", scripted({{range(1, 48000, 48000), range(6, 48000, 48000)}}), {}},
    {"RangesUnreadable", scripted(std::nullopt), {}},
    {"DefaultConfigUnreadable", scripted({{range(2, 48000, 48000)}}, std::nullopt), {}},
    {"InputDevice", input_only(scripted({{range(2, 48000, 48000)}})), {}},
};

class SupportedSampleRates : public testing::TestWithParam<RatesCase>
{
};

// The channel count comes from the scripted default configuration, 2 wherever it is readable, so
// ranges for 1 or 6 channels add nothing to the list.
TEST_P(SupportedSampleRates, ListsMergedRangesOfDefaultChannelCount)
{
    OneDevice device(GetParam().device);
    EXPECT_EQ(supported_sample_rates(*device), GetParam().expected);
}

// The case name becomes part of the test name, so it must be unique within the table and made of
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(Cases, SupportedSampleRates, testing::ValuesIn(rates_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Choosing among the supported ranges

struct ChooseCase
{
    const char* name;
    std::vector<OutputConfigRange> ranges;
    // For this and the two fields below, an empty optional places no constraint on the choice.
    std::optional<std::uint16_t> channels;
    std::optional<std::uint32_t> rate;
    std::optional<std::uint32_t> frames;
    // Empty when no range meets the constraints. Its buffer size repeats the asked frames and
    // stays empty when none were asked.
    std::optional<OutputConfig> expected;
};

// Without an asked rate the result is the middle of the chosen range, rounded down: 44100-48000
// gives 46050 and 44100-44101 gives 44100. For 4294967294-4294967295 the plain sum 8589934589 does
// not fit in 32 bits, so the middle has to be found without it. A range must meet all constraints
// together: 64 frames miss the 128-1024 range, so the later range without buffer limits supplies
// 48000 Hz. A reversed range, 48000 down to 44100, is passed over even when no rate is asked.
const ChooseCase choose_cases[] = {
    {"FirstMatchWins",
     {range(2, 44100, 48000), range(2, 8000, 96000)},
     2,
     44100,
     std::nullopt,
     OutputConfig{2, 44100, std::nullopt}},
    {"LaterRangeWhenChannelsDiffer",
     {range(1, 8000, 96000), range(2, 44100, 48000)},
     2,
     48000,
     std::nullopt,
     OutputConfig{2, 48000, std::nullopt}},
    {"MidpointWithoutRate",
     {range(2, 44100, 48000)},
     2,
     std::nullopt,
     std::nullopt,
     OutputConfig{2, 46050, std::nullopt}},
    {"MidpointRoundsDown",
     {range(2, 44100, 44101)},
     2,
     std::nullopt,
     std::nullopt,
     OutputConfig{2, 44100, std::nullopt}},
    {"MidpointOfTopRangeDoesNotOverflow",
     {range(2, 4294967294u, 4294967295u)},
     2,
     std::nullopt,
     std::nullopt,
     OutputConfig{2, 4294967294u, std::nullopt}},
    {"RangeChannelsWhenNoneAsked",
     {range(6, 48000, 48000)},
     std::nullopt,
     48000,
     std::nullopt,
     OutputConfig{6, 48000, std::nullopt}},
    {"RateOutsideEveryRange", {range(2, 44100, 48000)}, 2, 96000, std::nullopt, std::nullopt},
    {"BufferInsideRange",
     {range(2, 48000, 48000, BufferRange{64, 1024})},
     2,
     48000,
     64,
     OutputConfig{2, 48000, 64}},
    {"BufferOutsideRangeSkipsIt",
     {range(2, 48000, 48000, BufferRange{128, 1024}), range(2, 8000, 96000)},
     2,
     48000,
     64,
     OutputConfig{2, 48000, 64}},
    {"UnknownBufferRangeTakesAnyBuffer", {range(2, 48000, 48000)}, 2, 48000, 7, OutputConfig{2, 48000, 7}},
    {"NoConstraintTakesFirstRange",
     {range(1, 8000, 8000), range(2, 48000, 48000)},
     std::nullopt,
     std::nullopt,
     std::nullopt,
     OutputConfig{1, 8000, std::nullopt}},
    {"ReversedRangeHoldsNoRate",
     {range(2, 48000, 44100)},
     std::nullopt,
     std::nullopt,
     std::nullopt,
     std::nullopt},
    {"NoRanges", {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
};

class ChooseOutputConfig : public testing::TestWithParam<ChooseCase>
{
};

TEST_P(ChooseOutputConfig, TakesFirstRangeMeetingEveryConstraint)
{
    const ChooseCase& c = GetParam();
    // The device's default of 2 channels at 48000 Hz plays no part here: with no channels asked, a
    // 6-channel range yields 6 channels.
    OneDevice device(scripted(c.ranges));
    EXPECT_EQ(choose_output_config(*device, c.channels, c.rate, c.frames), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChooseOutputConfig, testing::ValuesIn(choose_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Nothing is constrained in either call, so the device alone is the reason for the empty result.
// An unreadable range list ends the same way as an empty one.
TEST(ChooseOutputConfigFailures, InputDeviceAndUnreadableRangesGiveNone)
{
    OneDevice input(input_only(scripted({{range(2, 48000, 48000)}})));
    EXPECT_EQ(choose_output_config(*input, std::nullopt, std::nullopt, std::nullopt), std::nullopt);
    OneDevice unreadable(scripted(std::nullopt));
    EXPECT_EQ(choose_output_config(*unreadable, std::nullopt, std::nullopt, std::nullopt), std::nullopt);
}

// The stream configuration at start

using Request = SampleRateRequest;
using Chosen = base::Result<OutputConfig, AudioLoopError>;

struct StreamCase
{
    const char* name;
    // Must carry a default configuration, because the test dereferences it before calling the
    // choice.
    FakeDeviceScript device;
    SampleRateRequest request;
    // 0 means no buffer size was asked; the expected configuration then has an empty buffer size
    // instead of 0.
    std::uint32_t frames;
    // Exactly one of this and expected_error is set; the test picks its branch by this one and
    // dereferences the other without a check.
    std::optional<OutputConfig> expected;         // the configuration, or
    std::optional<AudioLoopError> expected_error; // the start's error
};

// Default 2 channels at 44100 Hz; the ranges run at most at 48000 Hz and take 128 to 1024 frames.
FakeDeviceScript capped(std::optional<BufferRange> default_buffer = unknown)
{
    // The mono range reaches 192000 Hz so that a required 192000 can be refused for the channel
    // count alone. default_buffer belongs to the default configuration and is separate from the
    // 128-1024 of the listed stereo range, so a buffer can fail one and pass the other.
    return scripted({{range(1, 8000, 192000), range(2, 44100, 48000, BufferRange{128, 1024})}},
                    DefaultOutputConfig{2, 44100, default_buffer});
}

AudioLoopError rate_error(std::uint32_t rate)
{
    return {AudioLoopError::UnsupportedRate{rate}};
}
AudioLoopError buffer_error(std::uint32_t frames)
{
    return {AudioLoopError::UnsupportedBufferSize{frames}};
}

// The listed ranges are tried first, then the device default unless the rate is required. 64
// frames miss the listed 128-1024, yet the default takes them when its own buffer range is unknown
// or 32-4096, and refuses them when it is 128-1024. A preferred 96000 Hz falls back to 44100 and
// is then held to the default's buffer range, so 512 frames fail against 128-256. A required rate
// has no fallback: 48000 with 64 frames blames the buffer, since the rate alone would fit, while
// 96000 with 64 frames blames the rate.
const StreamCase stream_cases[] = {
    {"DeviceDefaultMatchesAtDefaultRate",
     capped(),
     {Request::DeviceDefault{}},
     0,
     OutputConfig{2, 44100, std::nullopt},
     std::nullopt},
    {"DeviceDefaultWithBufferInRange",
     capped(),
     {Request::DeviceDefault{}},
     256,
     OutputConfig{2, 44100, 256},
     std::nullopt},
    {"DeviceDefaultFixesRefusedBufferWhenDefaultRangeUnknown",
     capped(),
     {Request::DeviceDefault{}},
     64,
     OutputConfig{2, 44100, 64},
     std::nullopt},
    {"DeviceDefaultFixesBufferInsideDefaultRange",
     capped(BufferRange{32, 4096}),
     {Request::DeviceDefault{}},
     64,
     OutputConfig{2, 44100, 64},
     std::nullopt},
    {"DeviceDefaultRefusesBufferOutsideDefaultRange",
     capped(BufferRange{128, 1024}),
     {Request::DeviceDefault{}},
     64,
     std::nullopt,
     buffer_error(64)},
    {"DeviceDefaultFallsBackWhenRangesUnreadable",
     scripted(std::nullopt, DefaultOutputConfig{2, 44100, unknown}),
     {Request::DeviceDefault{}},
     0,
     OutputConfig{2, 44100, std::nullopt},
     std::nullopt},
    {"PreferredInRange",
     capped(),
     {Request::Preferred{48000}},
     0,
     OutputConfig{2, 48000, std::nullopt},
     std::nullopt},
    {"PreferredOutOfRangeRunsAtDefaultRate",
     capped(),
     {Request::Preferred{96000}},
     0,
     OutputConfig{2, 44100, std::nullopt},
     std::nullopt},
    {"PreferredOutOfRangeFixesBuffer",
     capped(),
     {Request::Preferred{96000}},
     512,
     OutputConfig{2, 44100, 512},
     std::nullopt},
    {"PreferredOutOfRangeRefusesBufferOutsideDefaultRange",
     capped(BufferRange{128, 256}),
     {Request::Preferred{96000}},
     512,
     std::nullopt,
     buffer_error(512)},
    {"RequiredInRange",
     capped(),
     {Request::Required{48000}},
     0,
     OutputConfig{2, 48000, std::nullopt},
     std::nullopt},
    {"RequiredInRangeWithBuffer",
     capped(),
     {Request::Required{48000}},
     1024,
     OutputConfig{2, 48000, 1024},
     std::nullopt},
    {"RequiredOutOfRange", capped(), {Request::Required{96000}}, 0, std::nullopt, rate_error(96000)},
    {"RequiredOnlyForOtherChannelCount",
     capped(),
     {Request::Required{192000}},
     0,
     std::nullopt,
     rate_error(192000)},
    {"RequiredRateWithRefusedBufferBlamesBuffer",
     capped(),
     {Request::Required{48000}},
     64,
     std::nullopt,
     buffer_error(64)},
    {"RequiredRefusedRateWithBufferBlamesRate",
     capped(),
     {Request::Required{96000}},
     64,
     std::nullopt,
     rate_error(96000)},
};

class ChooseStreamConfig : public testing::TestWithParam<StreamCase>
{
};

TEST_P(ChooseStreamConfig, FollowsRequestAndFallbacks)
{
    const StreamCase& c = GetParam();
    OneDevice device(c.device);
    // Dereferenced once and kept, because another dereference would replace the device this
    // reference names.
    const parvo::host::Device& d = *device;
    Chosen chosen = choose_stream_config(d, *c.device.default_config, c.request, c.frames);
    if (c.expected)
    {
        // An assertion that ends the test here, so the value below is not read from a failed
        // result.
        ASSERT_TRUE(chosen.ok()) << chosen.error().text();
        EXPECT_EQ(*chosen, *c.expected);
    }
    else
    {
        ASSERT_FALSE(chosen.ok());
        EXPECT_EQ(chosen.error(), *c.expected_error);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ChooseStreamConfig, testing::ValuesIn(stream_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A refused stream

class RecordingSink final : public base::log::Sink
{
public:
    // Accepts every level and target, so an unexpected line at a low level also reaches the
    // comparison.
    bool enabled(base::log::Level, std::string_view) const override { return true; }
    void write(const base::log::Record& record) override { lines.push_back(base::log::format_plain(record)); }
    std::vector<std::string> lines;
};

// Installs its sink for the length of a scope. The destructor clears the sink while the member is
// still alive, so the log keeps no pointer to a dead object. It resets to none and does not
// restore an earlier sink, so two of these must not overlap.
class ScopedSink
{
public:
    ScopedSink() { base::log::set_sink(&sink); }
    ~ScopedSink() { base::log::set_sink(nullptr); }
    RecordingSink sink;
};

struct RefusalCase
{
    const char* name;
    PlatformErrorKind kind;
    SampleRateRequest request;
    std::uint32_t frames;
    AudioLoopError expected;
    // True exactly where the refusal is turned into a buffer or rate error; a build failure
    // carries the platform error itself and logs nothing.
    bool warns;
};

// One text serves the input, the expected build failure and the expected log line, so changing it
// means changing the warning in the test too.
const PlatformError refusal(PlatformErrorKind kind)
{
    return PlatformError(kind, "period size 64 not accepted");
}

// Only an unsupported configuration is mapped to the request, and an asked buffer size is blamed
// before a required rate. So a required 96000 with 64 frames gives the buffer error here, whereas
// the choice before the start blames the rate for the same pair. A preferred rate is never blamed,
// since it may be replaced by the default.
const RefusalCase refusal_cases[] = {
    {"BufferRequestExplainsRefusal",
     PlatformErrorKind::unsupported_config,
     {Request::DeviceDefault{}},
     64,
     buffer_error(64),
     true},
    {"BufferBeforeRequiredRate",
     PlatformErrorKind::unsupported_config,
     {Request::Required{96000}},
     64,
     buffer_error(64),
     true},
    {"RequiredRateExplainsRefusal",
     PlatformErrorKind::unsupported_config,
     {Request::Required{96000}},
     0,
     rate_error(96000),
     true},
    {"PreferredWithoutBufferStaysBuildFailure",
     PlatformErrorKind::unsupported_config,
     {Request::Preferred{96000}},
     0,
     AudioLoopError{AudioLoopError::BuildStreamFailed{refusal(PlatformErrorKind::unsupported_config)}},
     false},
    {"DeviceDefaultWithoutBufferStaysBuildFailure",
     PlatformErrorKind::unsupported_config,
     {Request::DeviceDefault{}},
     0,
     AudioLoopError{AudioLoopError::BuildStreamFailed{refusal(PlatformErrorKind::unsupported_config)}},
     false},
    {"OtherKindStaysBuildFailure",
     PlatformErrorKind::device_not_available,
     {Request::Required{96000}},
     64,
     AudioLoopError{AudioLoopError::BuildStreamFailed{refusal(PlatformErrorKind::device_not_available)}},
     false},
};

class StreamBuildError : public testing::TestWithParam<RefusalCase>
{
};

TEST_P(StreamBuildError, MapsRefusalToRequest)
{
    const RefusalCase& c = GetParam();
    // Has to be in place before the call below, or the warning would go unrecorded.
    ScopedSink log;
    EXPECT_EQ(stream_build_error(refusal(c.kind), c.request, c.frames), c.expected);
    std::vector<std::string> expected_lines;
    if (c.warns)
        expected_lines.push_back(
            "WARN audio_runtime: The audio device refused the stream: period size 64 not accepted");
    // Compares the whole log, so a second warning, or any line in a case that should stay silent,
    // fails the test.
    EXPECT_EQ(log.sink.lines, expected_lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, StreamBuildError, testing::ValuesIn(refusal_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace output_config_test
