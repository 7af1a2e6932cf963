/*
 * Checks how host devices and recent project paths become the views a client is shown. The device
 * tests script a fake host and drain its listing through a span, which each call shortens past the
 * devices it has dealt with, including those it skips. A device's rates and sizes are fixed
 * candidates filtered by its ranges. The project test compares names and availability for real
 * folders and for awkward paths.
 */
#include "backend/src/query/entry_views.h"

#include "backend/tests/support/temp_dir.h"
#include "parvo/src/host/fake_host.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace backend::protocol::answer
{
// Failures name the device's fields.
inline void PrintTo(const OutputDeviceInfo& info, std::ostream* out)
{
    *out << info.id << " \"" << info.name << "\" rate " << testing::PrintToString(info.sample_rate)
         << " rates " << testing::PrintToString(info.sample_rates) << " sizes "
         << testing::PrintToString(info.buffer_sizes);
}
} // namespace backend::protocol::answer

namespace query_entry_views_test
{

using backend::protocol::answer::OutputDeviceInfo;
using backend::protocol::answer::RecentProjectView;
using backend::query::output_device_view;
using backend::query::recent_project_entry;
using namespace parvo::host;

// The full list of candidate buffer sizes, expected whole when a device has no default
// configuration to narrow it.
const std::vector<std::uint32_t> all_sizes = {32, 64, 128, 256, 512, 1024, 2048};

// Sets just the id and name; the other fields keep the script's defaults until a test changes
// them.
FakeDeviceScript device(std::string id, std::string name)
{
    FakeDeviceScript script;
    script.id = std::move(id);
    script.name = std::move(name);
    return script;
}

// Every description the host's listing gives, in order.
std::vector<OutputDeviceInfo> described(FakeHost& host)
{
    auto listed = host.output_devices();
    EXPECT_TRUE(listed.ok());
    if (!listed.ok())
        return {};
    // The span only looks into the listing, which owns the devices and so must stay alive until
    // the loop ends.
    std::span<const std::unique_ptr<Device>> devices(*listed);
    std::vector<OutputDeviceInfo> views;
    while (std::optional<OutputDeviceInfo> view = output_device_view(devices))
        views.push_back(std::move(*view));
    // The end must come from running out of devices. Anything left in the span would mean the view
    // gave up early, for instance at a device it should pass over.
    EXPECT_TRUE(devices.empty());
    return views;
}

TEST(OutputDeviceView, DescribesRatesAndSizesWithinTheDevicesRanges)
{
    // Ranges at candidate bounds: 44100 and 96000 are both kept, 48000 by a second range; the six-channel
    // range would add 192000 but the default configuration has two channels.
    FakeDeviceScript card = device("hw:CARD=PCH,DEV=0", "HDA Intel PCH");
    // The bounds are inclusive: 64 and 1024 are both reported, while 32, 512's larger neighbour
    // 2048 and the like are judged against the same range.
    card.default_config = DefaultOutputConfig{2, 48000, BufferRange{64, 1024}};
    card.ranges = std::vector<OutputConfigRange>{
        {2, 44100, 44100, std::nullopt, SampleFormat::f32},
        {2, 48000, 96000, std::nullopt, SampleFormat::f32},
        {6, 44100, 192000, std::nullopt, SampleFormat::f32},
    };
    // No default configuration: no rate, and every size.
    FakeDeviceScript mute = device("mute", "Mute");
    // The range covers the candidate rates, but without a default configuration there is no
    // channel count to match it with, so no rate is listed.
    mute.ranges = std::vector<OutputConfigRange>{{2, 8000, 192000, std::nullopt, SampleFormat::f32}};
    // A buffer range the host does not know: no size. Unreadable ranges: no rate.
    FakeDeviceScript pulse = device("pulse", "PulseAudio Sound Server");
    // The default rate is still reported as the device's current one, although the lists of rates
    // and sizes come out empty.
    pulse.default_config = DefaultOutputConfig{2, 44100, std::nullopt};
    // Bounds between the candidates: only the rates and sizes inside count.
    FakeDeviceScript narrow = device("narrow", "Narrow");
    // The bounds miss 32 and 512 by one, which leaves 64, 128 and 256. The default rate of 22050
    // is reported although it is not among the listed rates.
    narrow.default_config = DefaultOutputConfig{1, 22050, BufferRange{33, 511}};
    // Both bounds are one inside a candidate, 44100 below and 88200 above, so 48000 alone remains.
    narrow.ranges = std::vector<OutputConfigRange>{{1, 44101, 88199, std::nullopt, SampleFormat::f32}};

    FakeHost host({{card, mute, pulse, narrow}, 0, std::nullopt});
    // The expected ids carry an "alsa:" prefix that the scripted ids lack, and the order is that
    // of the host's listing.
    const std::vector<OutputDeviceInfo> expected = {
        {"alsa:hw:CARD=PCH,DEV=0",
         "HDA Intel PCH",
         48000,
         {44100, 48000, 88200, 96000},
         {64, 128, 256, 512, 1024}},
        {"alsa:mute", "Mute", std::nullopt, {}, all_sizes},
        {"alsa:pulse", "PulseAudio Sound Server", 44100, {}, {}},
        {"alsa:narrow", "Narrow", 22050, {48000}, {64, 128, 256}},
    };
    EXPECT_EQ(described(host), expected);
}

TEST(OutputDeviceView, PassesOverInputsAndDevicesWithoutIdOrName)
{
    FakeDeviceScript microphone = device("mic", "Microphone");
    microphone.output = false;
    FakeDeviceScript no_id = device("", "Nameless");
    // The id is removed, not left as an empty string, so the device has none to give; the name
    // below is treated the same way.
    no_id.id.reset();
    FakeDeviceScript no_name = device("noname", "");
    no_name.name.reset();
    FakeDeviceScript speakers = device("speakers", "Speakers");
    // A range whose two bounds are equal still admits that one size.
    speakers.default_config = DefaultOutputConfig{2, 48000, BufferRange{256, 256}};
    // The ranges can be read but there are none, which gives an empty list of rates while the
    // default rate stays.
    speakers.ranges = std::vector<OutputConfigRange>{};

    // The nameless device also stands last, so the final call has to skip it and return none with
    // the span emptied.
    FakeHost host({{microphone, no_id, no_name, speakers, no_name}, 3, std::nullopt});
    const std::vector<OutputDeviceInfo> expected = {{"alsa:speakers", "Speakers", 48000, {}, {256}}};
    EXPECT_EQ(described(host), expected);
}

TEST(RecentProjectEntry, NamesByTheLastComponentAndFindsTheFolder)
{
    backend_test::TempDir dir;
    const std::filesystem::path kept = dir.path() / "Song.corvane";
    const std::filesystem::path deleted = dir.path() / "Old Song.corvane";
    std::filesystem::create_directory(kept);
    std::filesystem::create_directory(deleted);
    // The path was a real folder a moment ago and is gone when the entry is made, as with a
    // project deleted since it was last opened.
    std::filesystem::remove(deleted);

    // Where no usable last component exists, as in "/" and "/music/..", the whole path serves as
    // the name. A byte that is not valid UTF-8 becomes the replacement character in the name.
    const struct
    {
        std::filesystem::path path;
        std::string name;
        bool available;
    } cases[] = {
        {kept, "Song.corvane", true},
        {deleted, "Old Song.corvane", false},
        // A trailing separator names the folder before it.
        {kept.string() + "/", "Song.corvane", true},
        {"/", "/", true},
        {"/music/..", "/music/..", false},
        {"/music/\xfe.corvane", "\xef\xbf\xbd.corvane", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path.string());
        // The path must come back exactly as given, trailing separator included; only the name is
        // cleaned up.
        EXPECT_EQ(recent_project_entry(c.path), (RecentProjectView{c.path, c.name, c.available}));
    }
}

} // namespace query_entry_views_test
