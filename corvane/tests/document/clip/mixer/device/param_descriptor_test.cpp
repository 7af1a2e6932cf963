// Every descriptor of every kind builds; quantities clamp, bound their depths and convert as their fields
// say.

#include "corvane/src/document/clip/mixer/device/param_descriptor.h"

#include "corvane/src/document/clip/mixer/device/device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace document_clip_mixer_device_param_descriptor_test
{

using namespace corvane::document;
using namespace corvane::document::clip;
using namespace corvane::document::clip::mixer::device;

// Checks the parameter tables from two sides: as a device answers them by key, and as quantities
// behave on their own. The table tests walk every kind and every listed key, comparing descriptors
// with the values of new devices and with the lookup on the record a device holds. Floats are
// compared by bits where one rounding step matters. The later tests take single quantities, mostly
// through descriptor_of, and check clamping and the reach of modulation depths.
DeviceParamId key_of(std::string_view key)
{
    return DeviceParamId::checked(key);
}

// Looks the key up on a new device of the kind and returns a copy, so the result outlives that
// temporary device. The kind must list the key.
ParamDescriptor descriptor_of(DeviceKind kind, std::string_view key)
{
    std::optional<ParamDescriptor> descriptor = Device(kind).param_descriptor(key_of(key));
    EXPECT_TRUE(descriptor.has_value()) << name(kind) << " " << key;
    return *descriptor;
}

// Comparing bits tells 0.0 from -0.0 and neighbouring floats apart, and the unsigned result can be
// held against a hex constant.
std::uint32_t bits_of(float value)
{
    return std::bit_cast<std::uint32_t>(value);
}

// A default exists twice, in the descriptor and in the record of a new device, and the two must
// agree for every key. Each kind with parameters must also mark exactly one of them as primary.
TEST(ParamDescriptorTables, EveryKeyBuildsWithOnePrimaryAndTheNewDevicesDefault)
{
    for (DeviceKind kind : all_device_kinds)
    {
        SCOPED_TRACE(std::string(name(kind)));
        Device device(kind);
        int primaries = 0;
        for (std::string_view key : Device::param_keys(kind))
        {
            SCOPED_TRACE(std::string(key));
            std::optional<ParamDescriptor> descriptor = device.param_descriptor(key_of(key));
            ASSERT_TRUE(descriptor.has_value());
            primaries += descriptor->is_primary ? 1 : 0;
            std::optional<ScalarValue> current = device.param_value(key_of(key));
            ASSERT_TRUE(current.has_value());
            // Bits, not float equality, so that the tremolo's one step above 60 cannot pass as 60.
            ASSERT_EQ(current->kind(), descriptor->default_value.kind());
            // The kinds were asserted equal just before, so a decimal on one side means the other
            // pointer is not null either.
            if (const float* value = current->as_decimal())
                EXPECT_EQ(bits_of(*value), bits_of(*descriptor->default_value.as_decimal()));
            else
                EXPECT_EQ(*current, descriptor->default_value);
        }
        // A kind without keys, such as to_stereo, has no parameter that could be primary.
        EXPECT_EQ(primaries, Device::param_keys(kind).empty() ? 0 : 1);
    }
}

// Lookup is by exact text: a capital letter or a trailing blank makes a key unknown, even for the
// gain device.
TEST(ParamDescriptorTables, KeysOfOtherKindsAnswerNone)
{
    const std::array<std::string_view, 5> strangers = {"", "Gain", "seed", "frequency", "gain "};
    for (DeviceKind kind : all_device_kinds)
    {
        SCOPED_TRACE(std::string(name(kind)));
        Device device(kind);
        for (std::string_view key : strangers)
            EXPECT_FALSE(device.param_descriptor(key_of(key)).has_value()) << key;
        // Keys of every other kind that this kind does not list.
        for (DeviceKind other : all_device_kinds)
            for (std::string_view key : Device::param_keys(other))
            {
                auto own = Device::param_keys(kind);
                // Kinds share key names, "mix" being listed by both distortion and chorus, so the
                // expectation comes from this kind's own list and not from which kind supplied the
                // key.
                bool listed = std::find(own.begin(), own.end(), key) != own.end();
                EXPECT_EQ(device.param_descriptor(key_of(key)).has_value(), listed) << key;
                EXPECT_EQ(device.param_value(key_of(key)).has_value(), listed) << key;
            }
    }
}

// Every field of two descriptors, floats bit for bit.
void expect_same_descriptor(const ParamDescriptor& actual, const ParamDescriptor& expected)
{
    EXPECT_EQ(actual.label, expected.label);
    EXPECT_EQ(actual.default_value, expected.default_value);
    EXPECT_EQ(actual.is_primary, expected.is_primary);
    // A pick has labels but no range, unit or drag, so the comparison ends here and the number
    // fields below are never read through a null pointer.
    if (const PickQuantity* pick = expected.quantity.as_pick())
    {
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on with
        // its next key.
        ASSERT_NE(actual.quantity.as_pick(), nullptr);
        EXPECT_TRUE(std::ranges::equal(actual.quantity.as_pick()->labels, pick->labels));
        return;
    }
    const NumberQuantity& e = *expected.quantity.as_number();
    ASSERT_NE(actual.quantity.as_number(), nullptr);
    const NumberQuantity& a = *actual.quantity.as_number();
    EXPECT_EQ(a.unit, e.unit);
    EXPECT_EQ(a.drag, e.drag);
    EXPECT_EQ(a.depth_bound, e.depth_bound);
    // Each float travels with its field name, so a failure says which one differs; bits are used
    // so that a difference of one rounding step is not missed.
    for (auto [field, got, want] : {std::tuple{"min", a.min, e.min},
                                    {"max", a.max, e.max},
                                    {"depth_start", a.depth_start, e.depth_start},
                                    {"factor", a.factor, e.factor},
                                    {"offset", a.offset, e.offset}})
        EXPECT_EQ(bits_of(got), bits_of(want)) << field;
}

// A device answers, for any key, what its kind's own table answers for it, whatever its values: its own
// keys with their descriptors, other kinds' keys and strangers with none.
TEST(ParamDescriptorTables, DeviceAnswersItsKindsOwnTableForEveryKey)
{
    // Starts with keys that match nothing and then adds the keys of all kinds, so each device is
    // asked about its own keys, foreign ones and strangers. Keys shared by several kinds appear
    // more than once, which only repeats a check.
    std::vector<std::string_view> keys = {"", "Gain", "gain ", "filter_Mode"};
    for (DeviceKind kind : all_device_kinds)
        for (std::string_view key : Device::param_keys(kind))
            keys.push_back(key);
    for (DeviceKind kind : all_device_kinds)
    {
        SCOPED_TRACE(std::string(name(kind)));
        Device device(kind);
        // Values away from the defaults, so that a descriptor taken from the device's values would differ.
        for (std::string_view key : Device::param_keys(kind))
            if (auto descriptor = device.param_descriptor(key_of(key)))
                if (const NumberQuantity* number = descriptor->quantity.as_number())
                    device.set_param_value(key_of(key), ScalarValue::decimal(number->max));
        for (std::string_view key : keys)
        {
            SCOPED_TRACE(std::string(key));
            std::optional<ParamDescriptor> actual = device.param_descriptor(key_of(key));
            // The visit hands over the concrete record held by the device, so overload resolution
            // picks that kind's own lookup. This gives a second route to the descriptor to compare
            // with the device's answer.
            std::optional<ParamDescriptor> expected =
                std::visit([&](const auto& record) { return param_descriptor(record, key); }, device.value());
            // Has to be an ASSERT, because the comparison below dereferences both optionals after
            // testing only one.
            ASSERT_EQ(actual.has_value(), expected.has_value());
            if (expected)
                expect_same_descriptor(*actual, *expected);
        }
    }
}

// These values are fixed to the last bit, so rewriting a constant in a form that rounds
// differently fails here even if it prints the same.
TEST(ParamDescriptorTables, SinglePrecisionConstantsAreBitExact)
{
    EXPECT_EQ(bits_of(*descriptor_of(DeviceKind::tremolo, "depth").default_value.as_decimal()), 0x42700001u);
    // The record's initial depth is checked as well as the descriptor's default, since the two are
    // separate sources of the same number.
    EXPECT_EQ(bits_of(std::get<Tremolo>(Device(DeviceKind::tremolo).value()).depth), 0x42700001u);
    for (DeviceKind kind : {DeviceKind::filter, DeviceKind::subtractive})
    {
        SCOPED_TRACE(std::string(name(kind)));
        EXPECT_EQ(bits_of(descriptor_of(kind, "cutoff").quantity.as_number()->offset), 0xc2118158u);
        EXPECT_EQ(bits_of(*descriptor_of(kind, "resonance").default_value.as_decimal()), 0x3f3504f3u);
    }
}

// The position in all_device_kinds, the enum's numeric value and the name must all agree, and each
// name must lead back to its kind. Inserting or reordering a kind therefore means updating this
// list too.
TEST(ParamDescriptorTables, DeviceKindNamesFollowTheKindOrder)
{
    const std::array<std::string_view, 12> names = {"gain",       "compressor", "filter",    "distortion",
                                                    "bitcrusher", "chorus",     "flanger",   "delay",
                                                    "tremolo",    "pan",        "to_stereo", "subtractive"};
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        EXPECT_EQ(static_cast<std::size_t>(all_device_kinds[i]), i);
        EXPECT_EQ(name(all_device_kinds[i]), names[i]);
        EXPECT_EQ(device_kind_from_name(names[i]), all_device_kinds[i]);
        EXPECT_EQ(Device(all_device_kinds[i]).kind(), all_device_kinds[i]);
    }
    EXPECT_FALSE(device_kind_from_name("Gain").has_value());
    EXPECT_FALSE(device_kind_from_name("mono_to_stereo").has_value());
}

TEST(ParamUnit, Labels)
{
    EXPECT_EQ(ParamUnit::decibels().label(), "dB");
    EXPECT_EQ(ParamUnit::hertz().label(), "Hz");
    EXPECT_EQ(ParamUnit::milliseconds().label(), "ms");
    EXPECT_EQ(ParamUnit::percent().label(), "%");
    EXPECT_EQ(ParamUnit::semitones().label(), "st");
    EXPECT_EQ(ParamUnit::custom("Q").label(), "Q");
    // A ratio has no unit text, so its label is an empty optional and not an empty string; callers
    // have to handle the missing label.
    EXPECT_FALSE(ParamUnit::compression_ratio().label().has_value());
}

struct ClampCase
{
    const char* name;
    DeviceKind kind;
    std::string_view key;
    ScalarValue offered;
    // None means that the quantity refuses a value of that kind, as opposed to clamping it.
    std::optional<ScalarValue> expected;
};

// Asks the quantity directly, with no device or write in between. An attack of 250 gives 200, and
// negative infinity is clamped like any low number, so the gain answers -60.
TEST(ParamQuantityClampDefault, ClampsValuesOfItsKindAndRefusesOthers)
{
    const ClampCase cases[] = {
        {"PickBelow", DeviceKind::filter, "mode", ScalarValue::integer(-3), ScalarValue::integer(0)},
        {"PickAbove", DeviceKind::filter, "mode", ScalarValue::integer(9), ScalarValue::integer(3)},
        {"PickInRange", DeviceKind::distortion, "type", ScalarValue::integer(5), ScalarValue::integer(5)},
        {"PickTakesNoDecimal", DeviceKind::filter, "mode", ScalarValue::decimal(1.0f), std::nullopt},
        {"PickTakesNoBool", DeviceKind::filter, "mode", ScalarValue::boolean(true), std::nullopt},
        {"NumberAbove", DeviceKind::compressor, "attack", ScalarValue::decimal(250.0f),
         ScalarValue::decimal(200.0f)},
        {"NumberBelow", DeviceKind::compressor, "attack", ScalarValue::decimal(0.05f),
         ScalarValue::decimal(0.1f)},
        {"NumberInfinite", DeviceKind::gain, "gain", ScalarValue::decimal(-INFINITY),
         ScalarValue::decimal(-60.0f)},
        {"NumberTakesNoInteger", DeviceKind::compressor, "attack", ScalarValue::integer(5), std::nullopt},
        {"NumberTakesNoBool", DeviceKind::gain, "gain", ScalarValue::boolean(false), std::nullopt},
    };
    for (const ClampCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(descriptor_of(c.kind, c.key).quantity.clamp_default(c.offered), c.expected);
    }
}

// Without labels there is no last index to clamp to, so any integer answers 0. A quantity holds no
// default value, so it can only pass NaN on; replacing it is left to the descriptor's clamp, which
// knows the default.
TEST(ParamQuantityClampDefault, PickWithoutLabelsAnswersZeroAndNaNStaysNaN)
{
    EXPECT_EQ(ParamQuantity::pick({}).clamp_default(ScalarValue::integer(4)), ScalarValue::integer(0));
    std::optional<ScalarValue> clamped =
        descriptor_of(DeviceKind::gain, "gain").quantity.clamp_default(ScalarValue::decimal(NAN));
    ASSERT_TRUE(clamped.has_value() && clamped->as_decimal() != nullptr);
    EXPECT_TRUE(std::isnan(*clamped->as_decimal()));
}

struct BoundCase
{
    const char* name;
    DeviceKind kind;
    std::string_view key;
    // The bound is symmetric, so one number gives both ends: a reach of 72 means -72 to 72.
    float reach;
    modulation::DepthBoundOrigin origin;
};

// A derived bound reaches as far as the whole span, so a depth can carry the value from one end to
// the other. The gain runs from -60 to 12 and gets 72, while logarithmic quantities measure the
// span after log2. The filter cutoff states its own 8.0 instead.
TEST(ParamQuantityDepthBound, StatedOrDerivedFromTheSpan)
{
    const BoundCase cases[] = {
        {"LinearDecibels", DeviceKind::gain, "gain", 72.0f, modulation::DepthBoundOrigin::derived},
        {"LogMilliseconds", DeviceKind::delay, "delay", std::log2(2000.0f) - std::log2(1.0f),
         modulation::DepthBoundOrigin::derived},
        {"LogHertz", DeviceKind::bitcrusher, "rate", std::log2(48000.0f) - std::log2(200.0f),
         modulation::DepthBoundOrigin::derived},
        {"StatedCutoff", DeviceKind::filter, "cutoff", 8.0f, modulation::DepthBoundOrigin::stated},
    };
    for (const BoundCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::optional<modulation::DepthBound> bound = descriptor_of(c.kind, c.key).quantity.depth_bound();
        ASSERT_TRUE(bound.has_value());
        EXPECT_EQ(bound->range, (modulation::DepthRange{-c.reach, c.reach}));
        EXPECT_EQ(bound->origin, c.origin);
    }
    // The table computes this reach with the same log2 formula, so a rounded literal confirms it
    // independently: log2(2000) is about 10.97 and log2(1) is 0.
    EXPECT_NEAR(descriptor_of(DeviceKind::delay, "delay").quantity.depth_bound()->range.upper, 10.97f, 0.01f);
    // A pick has no span to derive a depth from and so offers no bound, which differs from the
    // zero-width bound of an empty span.
    EXPECT_FALSE(descriptor_of(DeviceKind::filter, "mode").quantity.depth_bound().has_value());
}

TEST(ParamQuantityDepthBound, DerivedFromSpanOfLinearAndLogarithmicQuantity)
{
    // Varies only what the bound depends on, the range and the scale; the other fields are
    // fillers.
    auto quantity = [](float min, float max, DragScale scale)
    {
        return ParamQuantity::number({.unit = ParamUnit::decibels(),
                                      .min = min,
                                      .max = max,
                                      .drag = {scale, 1.0f, 1.0f},
                                      .depth_start = 0});
    };
    EXPECT_EQ(quantity(-60.0f, 12.0f, DragScale::linear()).depth_bound()->range,
              (modulation::DepthRange{-72.0f, 72.0f}));
    // On the logarithmic scale 1 to 16 spans log2(16) - log2(1) = 4, where a linear scale would
    // give 15.
    EXPECT_EQ(quantity(1.0f, 16.0f, DragScale::log(LogDepthUnit::factor)).depth_bound()->range,
              (modulation::DepthRange{-4.0f, 4.0f}));
    // An empty span offers no depth at all, which is still a bound.
    EXPECT_EQ(quantity(3.0f, 3.0f, DragScale::linear()).depth_bound()->range,
              (modulation::DepthRange{-0.0f, 0.0f}));
}

} // namespace document_clip_mixer_device_param_descriptor_test
