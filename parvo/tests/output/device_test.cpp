// Device lookup at start and the device queries of the back end, over scripted hosts.

#include "parvo/src/output/device.h"

#include "parvo/src/host/fake_host.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace output_device_test
{

using namespace parvo::output;
using parvo::host::DefaultOutputConfig;
using parvo::host::FakeDeviceScript;
using parvo::host::FakeHost;
using parvo::host::FakeHostScript;
using parvo::host::PlatformError;
using parvo::host::PlatformErrorKind;

// The range list is readable but empty, which shows that finding a device and its default rate
// does not need a matching range. An empty id scripts an identifier that cannot be read.
FakeDeviceScript output(std::optional<std::string> id, std::uint32_t rate)
{
    FakeDeviceScript device;
    device.id = std::move(id);
    device.default_config = DefaultOutputConfig{2, rate, std::nullopt};
    device.ranges = std::vector<parvo::host::OutputConfigRange>{};
    return device;
}

FakeDeviceScript input(std::optional<std::string> id, std::uint32_t rate)
{
    FakeDeviceScript device = output(std::move(id), rate);
    device.output = false;
    return device;
}

// Drops the default configuration, so the rate given to the wrapped device is lost and only its
// identifier still matters.
FakeDeviceScript no_defaults(FakeDeviceScript device)
{
    device.default_config.reset();
    return device;
}

// Devices: an unreadable identifier, an input "mic", "speakers" at 44100 Hz, a second "speakers" at 96000 Hz,
// "broken" whose default configuration cannot be read; the default is the second "speakers".
FakeHostScript usual()
{
    // Positions matter, since the default is given by index: 0 is the unreadable identifier, 1 the
    // input, 2 and 3 the two "speakers", 4 "broken". The differing rates tell the tests which
    // "speakers" was found.
    return {{output(std::nullopt, 22050), input("mic", 16000), output("speakers", 44100),
             output("speakers", 96000), no_defaults(output("broken", 48000))},
            3,
            std::nullopt};
}

// Only the listing fails; the default index stays 3, so a lookup of the system default can still
// succeed.
FakeHostScript listing_fails()
{
    FakeHostScript script = usual();
    script.listing_failure = PlatformError(PlatformErrorKind::other, "no listing");
    return script;
}

FakeHostScript without_default()
{
    FakeHostScript script = usual();
    script.default_device.reset();
    return script;
}

// The index counts into the list of usual(): 1 makes the input the default, 4 the device without a
// readable default configuration.
FakeHostScript default_is(std::size_t index)
{
    FakeHostScript script = usual();
    script.default_device = index;
    return script;
}

struct FindCase
{
    const char* name;
    FakeHostScript host;
    // Empty asks for the system default instead of searching by identifier.
    std::optional<std::string> id;
    // Exactly one of this and error is set, and the test chooses its branch by this one.
    std::optional<std::uint32_t> rate;   // of the found device, or
    std::optional<AudioLoopError> error; // the start's error
    std::optional<std::uint32_t> snapshot;
};

// These two must stay above the table, which copies them: objects in one file are initialised in
// the order they are declared.
const AudioLoopError not_connected{AudioLoopError::DeviceNotConnected{}};
const AudioLoopError unsuitable{AudioLoopError::NoSuitableConfig{}};

// A search by identifier skips the device whose identifier cannot be read and stops at the first
// match, giving 44100 although the default "speakers" runs at 96000. An input named "mic" counts
// as not connected, but an input that is the system default is found and then refused as
// unsuitable. A failing listing stops only the search by identifier.
const FindCase find_cases[] = {
    {"UnreadableIdentifierSkippedFirstMatchWins", usual(), "speakers", 44100, std::nullopt, 44100},
    {"InputDeviceNotSearched", usual(), "mic", std::nullopt, not_connected, std::nullopt},
    {"NoMatch", usual(), "headphones", std::nullopt, not_connected, std::nullopt},
    {"MatchIsByteForByte", usual(), "Speakers", std::nullopt, not_connected, std::nullopt},
    {"ListingFailure", listing_fails(), "speakers", std::nullopt,
     AudioLoopError{AudioLoopError::CannotListDevices{}}, std::nullopt},
    {"UnreadableDefaultConfig", usual(), "broken", std::nullopt, unsuitable, std::nullopt},
    {"SystemDefault", usual(), std::nullopt, 96000, std::nullopt, 96000},
    {"SystemDefaultListingNotNeeded", listing_fails(), std::nullopt, 96000, std::nullopt, 96000},
    {"NoDefaultDevice", without_default(), std::nullopt, std::nullopt,
     AudioLoopError{AudioLoopError::NoOutputDevice{}}, std::nullopt},
    {"DefaultIsInputDevice", default_is(1), std::nullopt, std::nullopt, unsuitable, std::nullopt},
    {"DefaultConfigOfDefaultUnreadable", default_is(4), std::nullopt, std::nullopt, unsuitable, std::nullopt},
};

class FindOutputDevice : public testing::TestWithParam<FindCase>
{
};

TEST_P(FindOutputDevice, FindsAsAtStart)
{
    const FindCase& c = GetParam();
    FakeHost host(c.host);
    auto found = find_output_device(host, c.id);
    if (c.rate)
    {
        ASSERT_TRUE(found.ok()) << found.error().text();
        EXPECT_EQ(found->defaults.sample_rate, *c.rate);
        // Asks the found device itself, so a result that pairs the defaults of one "speakers" with
        // the handle of the other is caught.
        EXPECT_EQ(found->device->default_output_config()->sample_rate, *c.rate);
    }
    else
    {
        ASSERT_FALSE(found.ok());
        EXPECT_EQ(found.error(), *c.error);
    }
}

// Runs the same lookups through the snapshot, which reduces each start error to an empty result.
TEST_P(FindOutputDevice, SnapshotGivesDefaultRateOrNone)
{
    const FindCase& c = GetParam();
    FakeHost host(c.host);
    EXPECT_EQ(output_device_snapshot(host, c.id), c.snapshot);
}

INSTANTIATE_TEST_SUITE_P(Cases, FindOutputDevice, testing::ValuesIn(find_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DefaultOutputDeviceId, IsDefaultDevicesIdentifierOrNone)
{
    {
        FakeHost host(usual());
        // Both "speakers" share this identifier, so searching for it would give the 44100 Hz
        // device and not this default.
        EXPECT_EQ(default_output_device_id(host), "speakers");
    }
    {
        FakeHost host(without_default());
        EXPECT_EQ(default_output_device_id(host), std::nullopt);
    }
    {
        FakeHost host(default_is(0)); // its identifier cannot be read
        EXPECT_EQ(default_output_device_id(host), std::nullopt);
    }
}

} // namespace output_device_test
