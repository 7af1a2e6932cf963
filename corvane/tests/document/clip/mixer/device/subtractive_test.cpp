// The subtractive instrument clamps every write through its own descriptors.

#include "corvane/src/document/clip/mixer/device/subtractive.h"

#include "corvane/src/document/clip/mixer/device/device.h"
#include "corvane/src/document/debug_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

namespace document_clip_mixer_device_subtractive_test
{

using namespace corvane::document;
using namespace corvane::document::clip::mixer::device;

// Checks a subtractive device through its keyed parameters: what a write stores, what it answers,
// and what a new device holds before any write. The table of writes gives each case a device of
// its own, so no case sees a value left by another. The remaining tests pin the default fields one
// by one and hold the release limit against the attack limit. Keys are written as text and go
// through `key_of`, which turns them into the id that the device's calls take.
DeviceParamId key_of(std::string_view key)
{
    return DeviceParamId::checked(key);
}

struct WriteCase
{
    std::string_view key;
    ScalarValue offered;
    // An empty `stored` marks a write the device must refuse; otherwise this is the value read
    // back afterwards.
    std::optional<ScalarValue> stored;
};

TEST(SubtractiveDevice, WritesClampThroughTheDescriptors)
{
    // Attack and release are both offered 10000 and end at 2000 and 5000, so swapped limits would
    // show. A scalar of the wrong type is refused, not converted: `osc_kind` takes integer 2 but
    // not decimal 2.0, and `sustain` refuses integer 50.
    const WriteCase cases[] = {
        {"pulse_width", ScalarValue::decimal(0.0f), ScalarValue::decimal(1.0f)},
        {"pulse_width", ScalarValue::decimal(120.0f), ScalarValue::decimal(99.0f)},
        {"release", ScalarValue::decimal(10000.0f), ScalarValue::decimal(5000.0f)},
        {"attack", ScalarValue::decimal(10000.0f), ScalarValue::decimal(2000.0f)},
        {"attack", ScalarValue::decimal(0.0f), ScalarValue::decimal(1.0f)},
        {"filter_release", ScalarValue::decimal(6000.0f), ScalarValue::decimal(5000.0f)},
        {"filter_env_amount", ScalarValue::decimal(-61.0f), ScalarValue::decimal(-60.0f)},
        {"gain", ScalarValue::decimal(7.0f), ScalarValue::decimal(6.0f)},
        {"cutoff", ScalarValue::decimal(5.0f), ScalarValue::decimal(20.0f)},
        {"resonance", ScalarValue::decimal(11.0f), ScalarValue::decimal(10.0f)},
        {"sustain", ScalarValue::decimal(42.5f), ScalarValue::decimal(42.5f)},
        {"osc_kind", ScalarValue::integer(9), ScalarValue::integer(4)},
        {"osc_kind", ScalarValue::integer(2), ScalarValue::integer(2)},
        {"osc_kind", ScalarValue::decimal(2.0f), std::nullopt},
        {"filter_mode", ScalarValue::integer(-4), ScalarValue::integer(0)},
        {"filter_mode", ScalarValue::integer(5), ScalarValue::integer(3)},
        {"filter_mode", ScalarValue::boolean(true), std::nullopt},
        {"sustain", ScalarValue::integer(50), std::nullopt},
        {"voices", ScalarValue::integer(4), std::nullopt},
    };
    for (const WriteCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.key) + " " + debug_text(c.offered));
        Device device = new_subtractive_device();
        // The copy serves both outcomes: a refused write must leave the whole device equal to it,
        // and an accepted one must answer the value it held.
        const Device before = device;
        std::optional<ScalarValue> previous = device.set_param_value(key_of(c.key), c.offered);
        if (!c.stored)
        {
            EXPECT_FALSE(previous.has_value());
            EXPECT_EQ(device, before);
            continue;
        }
        EXPECT_EQ(previous, before.param_value(key_of(c.key)));
        EXPECT_EQ(device.param_value(key_of(c.key)), c.stored);
    }
}

TEST(SubtractiveDevice, NewDeviceReadsBackItsDefaultsUnchanged)
{
    Device device = new_subtractive_device();
    // The factory, the constructor from a kind and a default `Subtractive` must all give the same
    // device, so the field checks below hold for each of them.
    EXPECT_EQ(device, Device(DeviceKind::subtractive));
    EXPECT_EQ(device, Device(Subtractive{}));
    const Subtractive& fields = std::get<Subtractive>(device.value());
    EXPECT_EQ(fields.attack, 5.0f);
    EXPECT_EQ(fields.decay, 200.0f);
    EXPECT_EQ(fields.sustain, 70.0f);
    EXPECT_EQ(fields.release, 300.0f);
    EXPECT_EQ(fields.gain, -9.0f);
    EXPECT_EQ(fields.osc_kind, OscKind::sine);
    EXPECT_EQ(fields.pulse_width, 50.0f);
    EXPECT_EQ(fields.filter_mode, FilterMode::low_pass);
    EXPECT_EQ(fields.cutoff, 2500.0f);
    // Compared as bits, so a change in even the last bit of the float fails here.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(fields.resonance), 0x3f3504f3u);
    EXPECT_EQ(fields.filter_env_amount, 0.0f);
    EXPECT_EQ(fields.filter_attack, 5.0f);
    EXPECT_EQ(fields.filter_decay, 200.0f);
    EXPECT_EQ(fields.filter_sustain, 70.0f);
    EXPECT_EQ(fields.filter_release, 300.0f);
}

TEST(SubtractiveDevice, ReleaseHasItsOwnDescriptor)
{
    ParamDescriptor release = subtractive_release_descriptor();
    EXPECT_EQ(release.label, "Release");
    EXPECT_EQ(release.quantity.as_number()->max, 5000.0f);
    // The limit must be the same whether the descriptor comes from the free function or from the
    // device's lookup by key.
    EXPECT_EQ(Device(DeviceKind::subtractive).param_descriptor(key_of("release"))->quantity.as_number()->max,
              5000.0f);
    EXPECT_EQ(Device(DeviceKind::subtractive).param_descriptor(key_of("attack"))->quantity.as_number()->max,
              2000.0f);
}

} // namespace document_clip_mixer_device_subtractive_test
