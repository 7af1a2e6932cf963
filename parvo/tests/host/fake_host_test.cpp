// The scripted host: hand-pumped and paced callbacks, scripted failures, injected errors, release.

#include "parvo/src/host/fake_host.h"

#include "base/testing/alloc_counter.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace host_fake_host_test
{

using namespace parvo::host;
using namespace std::chrono_literals;

// The baseline device that the tests copy and alter: stereo f32 between 44100 and 48000 Hz. Its
// reported 480 frames is the stream's buffer size, which sets the limit below which the pump test
// forbids allocation and is what buffer_size() returns even when a build asks for 256.
FakeDeviceScript speakers()
{
    FakeDeviceScript device;
    device.id = "speakers";
    device.default_config = DefaultOutputConfig{2, 48000, std::nullopt};
    device.ranges = std::vector<OutputConfigRange>{{2, 44100, 48000, std::nullopt, SampleFormat::f32}};
    device.reported_buffer_size = 480;
    return device;
}

// Callers use the result without a check, so the host's script must name a default device; without
// one this returns null. The returned device is a temporary in those calls and dies once the
// stream is built, so a stream has to live on without its device.
std::unique_ptr<Device> device_of(FakeHost& host)
{
    return host.default_output_device();
}

struct Call
{
    std::size_t samples;
    CallbackInfo info;
};

// What a data callback saw; written on the audio thread, read after release or under the lock.
struct Seen
{
    std::mutex mutex;
    std::vector<Call> calls;
    std::vector<PlatformError> errors;
    std::string thread_name;
};

// The callback holds its own shared pointer to `seen`. The use count therefore tells whether a
// stream still owns its callbacks, which the release test relies on.
std::unique_ptr<DataCallback> recording_data(std::shared_ptr<Seen> seen)
{
    return data_callback(
        [seen](std::span<float> out, const CallbackInfo& info)
        {
            // A ramp over the whole interleaved buffer: sample i holds i, so a buffer that was
            // cut, shifted or not handed on differs from the expected one.
            for (std::size_t i = 0; i < out.size(); ++i)
                out[i] = static_cast<float>(i);
            std::lock_guard lock(seen->mutex);
            // Room for the calls is reserved by the tests that forbid allocation.
            seen->calls.push_back({out.size(), info});
            // The name is looked up on the first call only. A test that fills it beforehand turns
            // the lookup off.
            if (seen->thread_name.empty())
            {
                char name[32] = {};
                pthread_getname_np(pthread_self(), name, sizeof name);
                seen->thread_name = name;
            }
        });
}

// Shares `seen` with the data callback, so a stream built with both adds two to its use count.
std::unique_ptr<ErrorCallback> recording_errors(std::shared_ptr<Seen> seen)
{
    return error_callback(
        [seen](const PlatformError& error)
        {
            std::lock_guard lock(seen->mutex);
            seen->errors.push_back(error);
        });
}

// The instant at which a number of frames has elapsed, in whole nanoseconds rounded down. It
// multiplies before dividing: 441 frames at 44100 Hz give 10,000,000 ns, 442 give 10,022,675.
// Expected instants are computed from the total frame count, not by adding up buffer lengths, so
// the rounding does not pile up.
StreamInstant at(std::uint64_t frames, std::uint32_t rate)
{
    return StreamInstant(static_cast<std::int64_t>(frames * 1'000'000'000ull / rate));
}

TEST(FakeHostPump, DeliversExactFramesWithInstantsAdvancingByFramesOverRate)
{
    FakeHost host({{speakers()}, 0, std::nullopt});
    auto seen = std::make_shared<Seen>();
    // Sixteen places for five pumps: the push_back in the callback must not grow the vector while
    // allocation is forbidden.
    seen->calls.reserve(16);
    // Any text that is not empty keeps the callback from looking up the thread's name.
    seen->thread_name = "-";
    auto stream = device_of(host)->build_output_stream({2, 44100, std::nullopt}, recording_data(seen),
                                                       recording_errors(seen));
    ASSERT_TRUE(stream.ok());
    ASSERT_TRUE((*stream)->play().ok());
    auto control = host.streams().at(0);

    // The first pump makes the second start at exactly 10 ms, 4410 exceeds the buffer of 480
    // frames, and the last one fills it exactly. 64 and 480 come after the large pump, so they
    // also show that growing the buffer leaves later pumps free of allocation.
    const std::uint32_t pumps[] = {441, 1, 4410, 64, 480};
    for (std::uint32_t frames : pumps)
    {
        // Up to the stream's buffer size a pump allocates nothing; a larger one grows the buffer first.
        if (frames > 480)
        {
            ASSERT_TRUE(control->pump(frames));
            continue;
        }
        // The guard lasts until the end of this loop pass, so it covers the pump and the callback
        // that runs inside it.
        vessik_testing::ScopedForbidAllocation no_allocation;
        ASSERT_TRUE(control->pump(frames));
    }
    ASSERT_EQ(seen->calls.size(), std::size(pumps));
    // Frames delivered before the call being checked. A callback's instant is the start of its
    // buffer and its playback instant is one buffer later: the second call, after 441 frames, has
    // callback at 441 frames and playback at 442.
    std::uint64_t before = 0;
    for (std::size_t i = 0; i < std::size(pumps); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen->calls[i].samples, std::size_t{pumps[i]} * 2);
        EXPECT_EQ(seen->calls[i].info.callback, at(before, 44100));
        EXPECT_EQ(seen->calls[i].info.playback, at(before + pumps[i], 44100));
        before += pumps[i];
    }
    // 441 frames are exactly 10 ms at 44100 Hz.
    EXPECT_EQ(seen->calls[1].info.callback, 10ms);
    EXPECT_EQ(control->frames_delivered(), before);
    EXPECT_EQ(control->callbacks(), std::size(pumps));
    // The last pump was 480 frames of two channels, so the ramp runs from 0 to 959.
    std::vector<float> last(960);
    for (std::size_t i = 0; i < last.size(); ++i)
        last[i] = static_cast<float>(i);
    EXPECT_EQ(control->last_buffer(), last);
}

TEST(FakeHostPump, PumpsNothingBeforePlayOrAfterRelease)
{
    FakeHost host({{speakers()}, 0, std::nullopt});
    auto seen = std::make_shared<Seen>();
    auto stream =
        device_of(host)->build_output_stream({2, 48000, 256}, recording_data(seen), recording_errors(seen));
    ASSERT_TRUE(stream.ok());
    auto control = host.streams().at(0);
    EXPECT_EQ(control->config(), (OutputConfig{2, 48000, 256}));
    // The request of 256 stays in the config, while the stream's buffer size is what the device
    // reports.
    EXPECT_EQ((*stream)->buffer_size(), 480u);
    // A refused pump must not reach the data callback either: the single call counted at the end
    // is the one made between play and release.
    EXPECT_FALSE(control->pump(256));
    ASSERT_TRUE((*stream)->play().ok());
    EXPECT_TRUE(control->is_playing());
    EXPECT_TRUE(control->pump(256));

    // Destroying the stream is what releases it. The control comes from the host and can still be
    // asked afterwards, when it refuses pumps and errors alike.
    stream->reset();
    EXPECT_TRUE(control->is_released());
    EXPECT_FALSE(control->is_playing());
    EXPECT_FALSE(control->pump(256));
    EXPECT_FALSE(control->inject_error(PlatformError(PlatformErrorKind::other, "late")));
    // Release destroyed both callbacks and what they owned.
    EXPECT_EQ(seen.use_count(), 1);
    EXPECT_EQ(seen->calls.size(), 1u);
}

TEST(FakeHostErrors, InjectedErrorsReachErrorCallbackInOrder)
{
    FakeHost host({{speakers()}, 0, std::nullopt});
    auto seen = std::make_shared<Seen>();
    auto stream = device_of(host)->build_output_stream({2, 48000, std::nullopt}, recording_data(seen),
                                                       recording_errors(seen));
    ASSERT_TRUE(stream.ok());
    const std::vector<PlatformError> errors = {
        PlatformError(PlatformErrorKind::device_not_available, "unplugged"),
        PlatformError(PlatformErrorKind::stream_invalidated, "format changed"),
        PlatformError(PlatformErrorKind::device_changed, "rerouted"),
    };
    // The stream was never played, so injecting an error does not depend on playing. The
    // comparison below waits for nothing: an error has reached the callback by the time
    // inject_error returns.
    for (const PlatformError& error : errors)
        EXPECT_TRUE(host.streams().at(0)->inject_error(error));
    EXPECT_EQ(seen->errors, errors);
}

TEST(FakeHostErrors, BuildAndPlayFailWithScriptedKind)
{
    const PlatformErrorKind kinds[] = {PlatformErrorKind::device_not_available,
                                       PlatformErrorKind::unsupported_config, PlatformErrorKind::other};
    // Two devices share one scripted error but fail at different steps, the first when a stream is
    // built and the second when it is played. The error must come back unchanged, with its kind
    // and its text.
    for (PlatformErrorKind kind : kinds)
    {
        SCOPED_TRACE(static_cast<int>(kind));
        PlatformError error(kind, "scripted");
        FakeDeviceScript refuses = speakers();
        refuses.build_failure = error;
        FakeDeviceScript mute = speakers();
        mute.play_failure = error;
        // There is no default device here, so the devices are reached by their place in the
        // listing.
        FakeHost host({{refuses, mute}, std::nullopt, std::nullopt});
        auto devices = host.output_devices();
        ASSERT_TRUE(devices.ok());

        auto seen = std::make_shared<Seen>();
        auto refused =
            (*devices)[0]->build_output_stream({2, 48000, 64}, recording_data(seen), recording_errors(seen));
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error(), error);

        auto built =
            (*devices)[1]->build_output_stream({2, 48000, 64}, recording_data(seen), recording_errors(seen));
        ASSERT_TRUE(built.ok());
        auto played = (*built)->play();
        ASSERT_FALSE(played.ok());
        EXPECT_EQ(played.error(), error);
        // A stream whose play failed does not count as playing. It is stream 0 although it belongs
        // to the second device, because the refused build added no stream.
        EXPECT_FALSE(host.streams().at(0)->pump(64));

        // Requests are recorded before the outcome is known, so the refused one is listed too,
        // while only the successful build is among the streams.
        EXPECT_EQ(host.build_requests(), (std::vector<OutputConfig>{{2, 48000, 64}, {2, 48000, 64}}));
        EXPECT_EQ(host.streams().size(), 1u);
    }
}

TEST(FakeHostErrors, ListingFailureAndScriptedReadsFail)
{
    // Nothing is filled in, so each of the four reads below has no scripted value to return and
    // fails.
    FakeDeviceScript unreadable;
    // The third member fails the listing alone: the default device is still found through its
    // index.
    FakeHost host({{unreadable}, 0, PlatformError(PlatformErrorKind::other, "no listing")});
    auto listed = host.output_devices();
    ASSERT_FALSE(listed.ok());
    EXPECT_EQ(listed.error().text(), "no listing");
    auto device = host.default_output_device();
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->id().ok());
    EXPECT_FALSE(device->name().ok());
    EXPECT_FALSE(device->default_output_config().ok());
    EXPECT_FALSE(device->supported_output_configs().ok());

    // The script can be changed while the host is in use, and the next call goes by the new state.
    host.script().default_device.reset();
    EXPECT_EQ(host.default_output_device(), nullptr);
}

TEST(FakeHostPaced, ThreadCallsBackPerBufferUntilRelease)
{
    FakeDeviceScript paced = speakers();
    paced.paced = true;
    FakeHost host({{paced}, 0, std::nullopt});
    auto seen = std::make_shared<Seen>();
    auto stream =
        device_of(host)->build_output_stream({2, 48000, 96}, recording_data(seen), recording_errors(seen));
    ASSERT_TRUE(stream.ok());
    ASSERT_TRUE((*stream)->play().ok());
    auto control = host.streams().at(0);
    EXPECT_FALSE(control->pump(96)); // the thread drives a paced stream

    // Waits for the thread; the bound only keeps a broken build from hanging.
    auto give_up = std::chrono::steady_clock::now() + 30s;
    while (control->callbacks() < 5 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(1ms);
    // Release has to end the pacing thread before it returns, so the count read next is final. The
    // 5 ms sleep spans more than two periods of 2 ms, enough for a thread still running to show
    // itself.
    stream->reset();
    std::uint64_t released_at = control->callbacks();
    ASSERT_GE(released_at, 5u);
    std::this_thread::sleep_for(5ms);
    EXPECT_EQ(control->callbacks(), released_at);

    // Read without the lock, since no callback runs after the release.
    ASSERT_EQ(seen->calls.size(), released_at);
    for (std::size_t i = 0; i < seen->calls.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen->calls[i].samples, 192u);
        EXPECT_EQ(seen->calls[i].info.callback, at(96 * i, 48000)); // 2 ms apart
    }
    // The operating system keeps 15 bytes of the thread's name.
    EXPECT_EQ(seen->thread_name, "parvo-fake-pace");
}

// One text and what is left of it in the fixed buffer. Both the whole and the joined form are
// tested with these cases.
struct TextCase
{
    const char* name;
    std::string text;
    std::string expected;
};

// The cases sit around the capacity: well below it, empty, far above it, and with a two-byte
// character placed one byte too late and then exactly at the end.
const TextCase text_cases[] = {
    {"ShortKept", "device gone", "device gone"},
    {"EmptyKept", "", ""},
    {"LongAsciiCut", std::string(300, 'a'), std::string(PlatformError::capacity, 'a')},
    // "é" is two bytes; the one that would straddle the end is left out whole.
    {"CutNeverSplitsCharacter", std::string(PlatformError::capacity - 1, 'a') + "\xC3\xA9" + "b",
     std::string(PlatformError::capacity - 1, 'a')},
    {"CharacterEndingAtLimitKept", std::string(PlatformError::capacity - 2, 'a') + "\xC3\xA9" + "b",
     std::string(PlatformError::capacity - 2, 'a') + "\xC3\xA9"},
};

class PlatformErrorText : public testing::TestWithParam<TextCase>
{
};

TEST_P(PlatformErrorText, FitsFixedBuffer)
{
    PlatformError error(PlatformErrorKind::stream_invalidated, GetParam().text);
    EXPECT_EQ(error.text(), GetParam().expected);
    // A copy must compare equal and keep its kind, also when the text was cut.
    PlatformError copy = error;
    EXPECT_EQ(copy, error);
    EXPECT_EQ(copy.kind(), PlatformErrorKind::stream_invalidated);
}

// The names become part of the test names, where GoogleTest takes only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PlatformErrorText, testing::ValuesIn(text_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The joined form is what the audio thread makes when a stream fails: it reads the same as the joined text
// given whole, cut alike, and allocates nothing.
TEST(PlatformErrorJoined, ReadsAsTheWholeTextWithoutAllocating)
{
    for (const TextCase& c : text_cases)
    {
        SCOPED_TRACE(c.name);
        // Splitting at half the bytes gives both parts some text: "device gone" becomes "devic"
        // and "e gone", joined as "devic: e gone". The empty case leaves just the separator.
        const std::string_view what = std::string_view(c.text).substr(0, c.text.size() / 2);
        const std::string_view detail = std::string_view(c.text).substr(c.text.size() / 2);
        // Built before the guard, because putting the strings together allocates.
        const PlatformError whole(PlatformErrorKind::other, std::string(what) + ": " + std::string(detail));
        // The optional lets the error be constructed in place under the guard and still be there
        // for the comparison after it.
        std::optional<PlatformError> joined;
        {
            vessik_testing::ScopedForbidAllocation forbid;
            joined.emplace(PlatformErrorKind::other, what, detail);
        }
        EXPECT_EQ(*joined, whole);
    }
}

} // namespace host_fake_host_test
