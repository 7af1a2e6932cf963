// The ALSA host against ALSA's "null" PCM, which opens and takes writes but paces nothing.

#include "parvo/src/host/alsa_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace host_alsa_host_test
{

using namespace parvo::host;
using namespace std::chrono_literals;

// Waits until `done` holds; the bound only keeps a broken build from hanging the test run.
template <class Done> bool wait_for(Done done)
{
    // The steady clock keeps the limit independent of changes to the system time.
    auto give_up = std::chrono::steady_clock::now() + 30s;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Held by shared_ptr in the test and in both callbacks, so the counters outlive the stream. They
// are atomic because the callbacks may run on another thread while the test reads them.
struct Counts
{
    std::atomic<std::uint64_t> callbacks{0};
    std::atomic<std::uint64_t> samples{0};
    std::atomic<std::uint64_t> errors{0};
};

TEST(AlsaNull, OpensPlaysCallsBackAndReleases)
{
    auto device = AlsaHost::device("null");
    auto defaults = device->default_output_config();
    // A machine without this device skips the test, since its absence says nothing about the host
    // code.
    if (!defaults)
        GTEST_SKIP() << "ALSA's null device is absent: " << defaults.error().text();
    EXPECT_EQ(defaults->channels, 2);

    auto ranges = device->supported_output_configs();
    ASSERT_TRUE(ranges.ok()) << ranges.error().text();
    ASSERT_FALSE(ranges->empty());
    ASSERT_LE(ranges->size(), 32u);
    // Strictly rising channel counts also prove that no count is listed twice.
    for (std::size_t i = 1; i < ranges->size(); ++i)
        EXPECT_LT((*ranges)[i - 1].channels, (*ranges)[i].channels);

    auto counts = std::make_shared<Counts>();
    auto stream = device->build_output_stream(
        {2, 48000, 256},
        data_callback(
            [counts](std::span<float> out, const CallbackInfo&)
            {
                std::fill(out.begin(), out.end(), 0.0f);
                // The samples are added before the callback count is released, so a reader that
                // acquires the count also sees the samples of those callbacks.
                counts->samples.fetch_add(out.size(), std::memory_order_relaxed);
                counts->callbacks.fetch_add(1,
                                            std::memory_order_release); // pairs with the test's acquire load
            }),
        error_callback([counts](const PlatformError&)
                       { counts->errors.fetch_add(1, std::memory_order_relaxed); }));
    ASSERT_TRUE(stream.ok()) << stream.error().text();
    EXPECT_EQ((*stream)->buffer_size(), 256u);
    ASSERT_TRUE((*stream)->play().ok());
    EXPECT_TRUE(wait_for([&] { return counts->callbacks.load(std::memory_order_acquire) >= 100; }));
    // Destroys the stream before the totals are read. The exact comparison below needs counters
    // that no longer move, which a stream still calling back would not give.
    stream->reset();

    std::uint64_t callbacks = counts->callbacks.load(std::memory_order_acquire);
    EXPECT_GE(callbacks, 100u);
    // Each callback must get exactly one buffer of 256 frames with 2 channels, or 512 samples; 100
    // callbacks therefore make 51200. A single short or oversized buffer breaks the equality.
    EXPECT_EQ(counts->samples.load(std::memory_order_relaxed), callbacks * 256 * 2);
    EXPECT_EQ(counts->errors.load(std::memory_order_relaxed), 0u);
    EXPECT_EQ(counts.use_count(), 1); // release destroyed the callbacks
}

TEST(AlsaHostDevices, RefusedConfigurationIsUnsupportedKind)
{
    auto device = AlsaHost::device("null");
    // Tells an absent device from a refused configuration: past this point the device answers
    // queries, so the failure below comes from the requested values.
    if (!device->default_output_config())
        GTEST_SKIP() << "ALSA's null device is absent";
    // The channels and rate are the ones the playing test uses with success; the buffer of 0
    // frames is what gets refused.
    auto stream = device->build_output_stream({2, 48000, 0},
                                              data_callback([](std::span<float>, const CallbackInfo&) {}),
                                              error_callback([](const PlatformError&) {}));
    ASSERT_FALSE(stream.ok());
    EXPECT_EQ(stream.error().kind(), PlatformErrorKind::unsupported_config);
}

TEST(AlsaHostDevices, MissingDeviceFailsEveryQuery)
{
    auto device = AlsaHost::device("vessik_no_such_device");
    // Identifier and name are still answered for a device that does not exist, and only the
    // queries for its configurations fail.
    EXPECT_EQ(*device->id(), "vessik_no_such_device");
    // Opened by name, it has no hint to describe it.
    EXPECT_EQ(*device->name(), "vessik_no_such_device");
    EXPECT_FALSE(device->default_output_config().ok());
    EXPECT_FALSE(device->supported_output_configs().ok());
}

TEST(AlsaHostDevices, ListsOutputDevicesByHintNameAndDescription)
{
    AlsaHost host;
    auto devices = host.output_devices();
    ASSERT_TRUE(devices.ok()) << devices.error().text();
    std::vector<std::string> names;
    // Stays empty if the list has no "null" entry, so the description check at the end then fails
    // as well instead of comparing a made-up value.
    std::optional<std::string> null_name;
    for (const auto& device : *devices)
        if (auto id = device->id())
        {
            names.push_back(*id);
            if (*id == "null")
                null_name = *device->name();
        }
    // ALSA's own configuration always defines "null" with a hint and this description.
    EXPECT_NE(std::find(names.begin(), names.end(), "null"), names.end());
    EXPECT_EQ(null_name, "Discard all samples (playback) or generate zero samples (capture)");
}

// One row of the table below: a negative errno value, as ALSA returns it, and the error it must
// become. The name ends up in the test's name, so it has to be unique and made of letters, digits
// or underscores.
struct ErrorCase
{
    const char* name;
    int code;
    PlatformError expected;
};

// The first two codes mean that the device can no longer be used and must give
// device_not_available. The other two keep the kind other, so a busy device or an I/O error is not
// reported as gone.
const ErrorCase error_cases[] = {
    {"NoDevice", -ENODEV,
     PlatformError(PlatformErrorKind::device_not_available, "the ALSA stream failed: No such device")},
    {"BadState", -EBADFD,
     PlatformError(PlatformErrorKind::device_not_available,
                   "the ALSA stream failed: File descriptor in bad state")},
    {"InputOutput", -EIO,
     PlatformError(PlatformErrorKind::other, "the ALSA stream failed: Input/output error")},
    {"Busy", -EBUSY,
     PlatformError(PlatformErrorKind::other, "the ALSA stream failed: Device or resource busy")},
};

class AlsaError : public testing::TestWithParam<ErrorCase>
{
};

TEST_P(AlsaError, MapsGoneDeviceToNotAvailable)
{
    // The second argument is the context that comes before the colon in each expected text, so the
    // two must be changed together.
    EXPECT_EQ(alsa_error(GetParam().code, "the ALSA stream failed"), GetParam().expected);
}

// Uses the row's name in place of an index, giving for example
// Cases/AlsaError.MapsGoneDeviceToNotAvailable/Busy, so a failure names its error code.
INSTANTIATE_TEST_SUITE_P(Cases, AlsaError, testing::ValuesIn(error_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace host_alsa_host_test
