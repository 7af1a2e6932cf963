// Reading, writing and converting device parameters by key: clamped writes, refused kinds, the pan's two
// faces, and program values against each descriptor's own conversion.

#include "corvane/src/document/clip/mixer/device/device.h"
#include "corvane/src/document/debug_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace document_clip_mixer_device_device_test
{

using namespace corvane::document;
using namespace corvane::document::clip::mixer::device;
using tarnel::data_type::Scalar;

// Drives Device through string keys and checks every answer against either a literal or another
// reading of the same device. The write tests go through set_param_value and read back with
// param_value, comparing with a copy taken before the write. The conversion tests then follow a
// value from parameter units to the program's f32 through operator_value and
// current_operator_value. Each test builds its own devices, so the order of tests does not matter.
// Absent keys and values of the wrong kind are expected to answer an empty optional and leave the
// device equal to its copy.
DeviceParamId key_of(std::string_view key)
{
    return DeviceParamId::checked(key);
}

ScalarValue dec(float value)
{
    return ScalarValue::decimal(value);
}

ScalarValue idx(std::int32_t value)
{
    return ScalarValue::integer(value);
}

// One row of the write table: the value offered to a key of a new device, and the value a read
// must give afterwards. The gain row offering -100 stores -60, for example, because the range ends
// there.
struct SetCase
{
    DeviceKind kind;
    std::string_view key;
    // The value's own kind matters as much as its size: number parameters take only decimals and
    // picks only integers, so idx(3) for the gain is refused although 3 dB lies in range.
    ScalarValue offered;
    // What a read answers afterwards; none when the write is refused and the device stays as it was.
    std::optional<ScalarValue> stored;
};

// Each row writes into a new device of its kind, so the previous value is that kind's default.
const SetCase set_cases[] = {
    {DeviceKind::gain, "gain", dec(-6.5f), dec(-6.5f)},
    {DeviceKind::gain, "gain", dec(-100.0f), dec(-60.0f)},
    {DeviceKind::gain, "gain", dec(13.0f), dec(12.0f)},
    {DeviceKind::gain, "gain", idx(3), std::nullopt},
    {DeviceKind::compressor, "threshold", dec(5.0f), dec(0.0f)},
    {DeviceKind::compressor, "threshold", dec(-61.0f), dec(-60.0f)},
    {DeviceKind::compressor, "threshold", idx(5), std::nullopt},
    {DeviceKind::compressor, "compression", dec(120.0f), dec(100.0f)},
    {DeviceKind::compressor, "knee", dec(-1.0f), dec(0.0f)},
    {DeviceKind::compressor, "attack", dec(0.0f), dec(0.1f)},
    {DeviceKind::compressor, "release", dec(2500.0f), dec(2000.0f)},
    {DeviceKind::compressor, "release", dec(4.0f), dec(5.0f)},
    {DeviceKind::compressor, "makeup", dec(12.5f), dec(12.5f)},
    {DeviceKind::filter, "mode", idx(7), idx(3)},
    {DeviceKind::filter, "mode", idx(-1), idx(0)},
    {DeviceKind::filter, "mode", idx(2), idx(2)},
    {DeviceKind::filter, "mode", dec(2.0f), std::nullopt},
    {DeviceKind::filter, "cutoff", dec(10.0f), dec(20.0f)},
    {DeviceKind::filter, "cutoff", dec(30000.0f), dec(20000.0f)},
    {DeviceKind::filter, "resonance", dec(0.0f), dec(0.1f)},
    {DeviceKind::filter, "resonance", ScalarValue::boolean(true), std::nullopt},
    {DeviceKind::distortion, "type", idx(99), idx(5)},
    {DeviceKind::distortion, "type", idx(4), idx(4)},
    {DeviceKind::distortion, "drive", dec(40.0f), dec(36.0f)},
    {DeviceKind::distortion, "bias", dec(-150.0f), dec(-100.0f)},
    {DeviceKind::distortion, "output", dec(7.0f), dec(6.0f)},
    {DeviceKind::distortion, "mix", dec(50.0f), dec(50.0f)},
    {DeviceKind::distortion, "drive", idx(1), std::nullopt},
    {DeviceKind::bitcrusher, "bits", dec(0.0f), dec(1.0f)},
    {DeviceKind::bitcrusher, "rate", dec(96000.0f), dec(48000.0f)},
    {DeviceKind::bitcrusher, "mix", dec(-1.0f), dec(0.0f)},
    {DeviceKind::chorus, "delay", dec(50.0f), dec(35.0f)},
    {DeviceKind::chorus, "depth", dec(13.0f), dec(12.0f)},
    {DeviceKind::chorus, "rate", dec(0.05f), dec(0.1f)},
    {DeviceKind::chorus, "mix", dec(101.0f), dec(100.0f)},
    {DeviceKind::flanger, "delay", dec(21.0f), dec(20.0f)},
    {DeviceKind::flanger, "depth", dec(-1.0f), dec(0.0f)},
    {DeviceKind::flanger, "rate", dec(6.0f), dec(5.0f)},
    {DeviceKind::flanger, "feedback", dec(-99.0f), dec(-95.0f)},
    {DeviceKind::flanger, "mix", dec(75.0f), dec(75.0f)},
    {DeviceKind::delay, "delay", dec(0.5f), dec(1.0f)},
    {DeviceKind::delay, "feedback", dec(96.0f), dec(95.0f)},
    {DeviceKind::delay, "mix", idx(50), std::nullopt},
    {DeviceKind::tremolo, "depth", dec(120.0f), dec(100.0f)},
    {DeviceKind::tremolo, "rate", dec(25.0f), dec(20.0f)},
    {DeviceKind::tremolo, "rate", dec(0.0f), dec(0.1f)},
    {DeviceKind::pan, "pan", dec(150.0f), dec(100.0f)},
    {DeviceKind::pan, "pan", dec(-150.0f), dec(-100.0f)},
    {DeviceKind::pan, "pan", dec(-50.0f), dec(-50.0f)},
    {DeviceKind::pan, "pan", idx(50), std::nullopt},
};

// A write answers the value it replaced, and an empty answer means refusal. For the gain offered
// -100, the first write answers the default, the read gives -60, and the second write answers -60
// rather than the -100 that was offered.
TEST(DeviceSetParamValue, ClampsStoresAndAnswersThePreviousValue)
{
    for (const SetCase& c : set_cases)
    {
        SCOPED_TRACE(std::string(name(c.kind)) + " " + std::string(c.key) + " " + debug_text(c.offered));
        Device device(c.kind);
        // The copy has to be taken before the write, since both the previous value and the
        // untouched parameters are checked against it.
        const Device before = device;
        std::optional<ScalarValue> previous = device.set_param_value(key_of(c.key), c.offered);
        if (!c.stored)
        {
            // Whole-device equality catches a refusal that still altered some other parameter,
            // which reading back the one key would miss.
            EXPECT_FALSE(previous.has_value());
            EXPECT_EQ(device, before);
            continue;
        }
        // Both sides are optionals, so this also fails if an accepted write answers none.
        EXPECT_EQ(previous, before.param_value(key_of(c.key)));
        EXPECT_EQ(device.param_value(key_of(c.key)), c.stored);
        // The write touches no other parameter.
        for (std::string_view other : Device::param_keys(c.kind))
        {
            if (other == c.key)
                continue;
            EXPECT_EQ(device.param_value(key_of(other)), before.param_value(key_of(other))) << other;
        }
        // A second write answers what the first stored.
        EXPECT_EQ(device.set_param_value(key_of(c.key), c.offered), c.stored);
    }
}

// A NaN, of either sign, is held by no range: every number parameter of every kind takes its default for it,
// both when written and when converted for the program.
TEST(DeviceSetParamValue, ANaNTakesTheParametersDefault)
{
    for (DeviceKind kind : all_device_kinds)
        for (std::string_view key : Device::param_keys(kind))
        {
            Device device(kind);
            // The descriptor is dereferenced unchecked, which relies on the rule that every key
            // listed by param_keys has one.
            const ParamDescriptor descriptor = *device.param_descriptor(key_of(key));
            // Picks are skipped because they refuse any decimal, NaN included, so there is no
            // default to fall back to on a write.
            if (descriptor.quantity.as_number() == nullptr)
                continue;
            for (float nan :
                 {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN()})
            {
                SCOPED_TRACE(std::string(name(kind)) + " " + std::string(key) + " " + std::to_string(nan));
                // Away from the default first, so that a write that keeps the old value shows.
                const float number_max = descriptor.quantity.as_number()->max;
                (void)device.set_param_value(key_of(key), dec(number_max));
                (void)device.set_param_value(key_of(key), dec(nan));
                // NaN compares false with everything, so a plain min and max clamp cannot be
                // trusted to replace it. The write, the descriptor's clamp and the program
                // conversion are checked separately because each is a place where NaN could slip
                // through.
                EXPECT_EQ(device.param_value(key_of(key)), descriptor.default_value);
                EXPECT_EQ(descriptor.clamp(dec(nan)), descriptor.default_value);
                EXPECT_EQ(device.operator_value(key_of(key), dec(nan)),
                          device.operator_value(key_of(key), descriptor.default_value));
                // The value now held is converted too, so that NaN cannot reach the program
                // through the stored parameter either.
                const std::optional<Scalar> program = device.current_operator_value(key_of(key));
                ASSERT_TRUE(program.has_value());
                EXPECT_FALSE(std::isnan(program->as_f32()));
            }
        }
}

// Keys match exactly and case counts: "Gain" is unknown even to the gain device, and the empty key
// is a well-formed id that matches nothing. The offered 1.0 is a decimal, so it is the key that
// causes the refusal for number parameters.
TEST(DeviceSetParamValue, KeysAKindLacksChangeNothing)
{
    for (DeviceKind kind : all_device_kinds)
    {
        SCOPED_TRACE(std::string(name(kind)));
        Device device(kind);
        const Device before = device;
        for (std::string_view key : {"cutoff", "seed", "", "Gain"})
        {
            // The filter and the subtractive kind do own a cutoff, so for these two the key is no
            // stranger and a write would succeed.
            if (kind == DeviceKind::filter && key == std::string_view("cutoff"))
                continue;
            if (kind == DeviceKind::subtractive && key == std::string_view("cutoff"))
                continue;
            EXPECT_FALSE(device.set_param_value(key_of(key), dec(1.0f)).has_value()) << key;
            EXPECT_FALSE(device.param_value(key_of(key)).has_value()) << key;
        }
        EXPECT_EQ(device, before);
    }
}

// This kind has no parameters, so every key borrowed from the other kinds must be answered with
// none by each accessor, including the conversions and the depth scaling.
TEST(DeviceSetParamValue, ToStereoAnswersNoneToEverything)
{
    Device device(DeviceKind::to_stereo);
    EXPECT_TRUE(Device::param_keys(DeviceKind::to_stereo).empty());
    for (DeviceKind other : all_device_kinds)
        for (std::string_view key : Device::param_keys(other))
        {
            SCOPED_TRACE(std::string(key));
            DeviceParamId id = key_of(key);
            EXPECT_FALSE(device.param_value(id).has_value());
            // Both value kinds are offered because a pick refuses decimals and a number refuses
            // integers. A refusal of just one of them would not show that the key itself is
            // absent.
            EXPECT_FALSE(device.set_param_value(id, dec(1.0f)).has_value());
            EXPECT_FALSE(device.set_param_value(id, idx(1)).has_value());
            EXPECT_FALSE(device.param_descriptor(id).has_value());
            EXPECT_FALSE(device.operator_value(id, dec(1.0f)).has_value());
            EXPECT_FALSE(device.current_operator_value(id).has_value());
            EXPECT_FALSE(device.scale_depth(id, 1.0f).has_value());
        }
    EXPECT_EQ(device, Device(DeviceKind::to_stereo));
}

// Pan is held as a fraction but read and written in percent. Writing 150 clamps to 100 and holds
// 1.0, which reads back as 100 and goes to the program as 1.0.
TEST(DevicePan, PercentAndFractionStayConsistent)
{
    for (float percent : {150.0f, 100.0f, 33.0f, -12.5f, -100.0f, -1000.0f})
    {
        SCOPED_TRACE(percent);
        Device device(DeviceKind::pan);
        (void)device.set_param_value(key_of("pan"), dec(percent));
        float fraction = std::get<Pan>(device.value()).pan;
        // The comparison is exact, so the order of operations counts: clamp in percent first, then
        // multiply by 0.01f. Dividing by 100 instead can round differently in the last bit.
        EXPECT_EQ(fraction, std::clamp(percent, -100.0f, 100.0f) * 0.01f);
        EXPECT_EQ(device.param_value(key_of("pan")), dec(fraction * 100.0f));
        EXPECT_EQ(device.current_operator_value(key_of("pan")), Scalar::f32(fraction));
    }
    // A stored fraction beyond the range reads clamped, while the program takes it as held.
    Device wide(Pan{1.5f});
    EXPECT_EQ(wide.param_value(key_of("pan")), dec(100.0f));
    EXPECT_EQ(wide.current_operator_value(key_of("pan")), Scalar::f32(1.5f));
    // The previous value is answered as a read would give it, so the held 1.5 comes back as 100
    // and not as 150.
    EXPECT_EQ(wide.set_param_value(key_of("pan"), dec(0.0f)), dec(100.0f));
}

// The program value a descriptor's own fields give: clamp, log2 on a logarithmic scale, times factor, plus
// offset.
float expected_program_value(const ParamDescriptor& descriptor, float value)
{
    // Only number quantities may be passed, since as_number is null for a pick.
    const NumberQuantity& number = *descriptor.quantity.as_number();
    // Clamping comes before the logarithm, so that log2 sees only values within the range. An
    // attack of 1000 becomes 200 first and then log2(200), about 7.64.
    float clamped = std::min(std::max(value, number.min), number.max);
    float scaled = number.drag.scale.is_log() ? std::log2(clamped) : clamped;
    return scaled * number.factor + number.offset;
}

// One conversion to check: a value in the parameter's own unit, which may lie outside the range so
// that clamping is exercised along with the scale.
struct ProgramCase
{
    const char* name;
    DeviceKind kind;
    std::string_view key;
    float value;
};

// The expected result is computed from the descriptor's public fields, so a change to a range or
// factor carries over by itself, while a device that converts differently from its descriptor
// fails.
TEST(DeviceOperatorValue, FollowsTheDescriptorsConversion)
{
    const ProgramCase cases[] = {
        {"LinearDecibels", DeviceKind::gain, "gain", -6.0f},
        {"LinearDecibelsClamped", DeviceKind::gain, "gain", 40.0f},
        {"Percent", DeviceKind::compressor, "compression", 75.0f},
        {"PercentOfPan", DeviceKind::pan, "pan", -100.0f},
        {"Logarithmic", DeviceKind::compressor, "attack", 10.0f},
        {"LogarithmicClamped", DeviceKind::compressor, "attack", 1000.0f},
        {"NoteNumberCutoff", DeviceKind::filter, "cutoff", 440.0f},
        {"SubtractiveCutoff", DeviceKind::subtractive, "cutoff", 5.0f},
    };
    for (const ProgramCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Device device(c.kind);
        DeviceParamId key = key_of(c.key);
        ParamDescriptor descriptor = *device.param_descriptor(key);
        const NumberQuantity& number = *descriptor.quantity.as_number();
        EXPECT_EQ(device.operator_value(key, dec(c.value)),
                  Scalar::f32(expected_program_value(descriptor, c.value)));
        // A depth is a distance, not a position, so it takes the factor but no offset, clamp or
        // logarithm. For the pan, a depth of 50 percent becomes 0.5.
        EXPECT_EQ(device.scale_depth(key, 3.0f), 3.0f * number.factor);
        EXPECT_FALSE(device.operator_value(key, idx(1)).has_value());
        // The current value converts the same way.
        float current = *device.param_value(key)->as_decimal();
        // Pan is left out because its current program value is the held fraction passed on
        // directly, not a conversion of the percent reading.
        if (c.kind != DeviceKind::pan)
        {
            EXPECT_EQ(device.current_operator_value(key),
                      Scalar::f32(expected_program_value(descriptor, current)));
        }
    }
}

// Literal results back up the table above, whose expected values come from the same descriptor
// fields and would therefore follow a wrong factor or offset.
TEST(DeviceOperatorValue, KnownPointsOfTheConversions)
{
    Device compressor(DeviceKind::compressor);
    EXPECT_EQ(compressor.operator_value(key_of("compression"), dec(75.0f))->as_f32(), 0.75f);
    EXPECT_EQ(compressor.operator_value(key_of("attack"), dec(1000.0f))->as_f32(), std::log2(200.0f));
    // Nothing was written to this compressor, so this also fixes the default attack at 10 ms.
    EXPECT_EQ(compressor.current_operator_value(key_of("attack"))->as_f32(), std::log2(10.0f));
    EXPECT_EQ(Device(DeviceKind::pan).operator_value(key_of("pan"), dec(-100.0f))->as_f32(), -1.0f);
    // 440 Hz is note 69 to float precision.
    EXPECT_NEAR(Device(DeviceKind::filter).operator_value(key_of("cutoff"), dec(440.0f))->as_f32(), 69.0f,
                1e-4f);
    EXPECT_EQ(Device(DeviceKind::pan).scale_depth(key_of("pan"), 50.0f), 0.5f);
    // The free function converts a gain without a device and keeps the same rules: -70 clamps to
    // -60, and an integer is refused.
    EXPECT_EQ(gain_operator_value(dec(-70.0f)), Scalar::f32(-60.0f));
    EXPECT_FALSE(gain_operator_value(idx(0)).has_value());
    EXPECT_FALSE(Device(DeviceKind::gain).operator_value(key_of("pan"), dec(0.0f)).has_value());
}

// A pick is clamped to its last index and then cast, so 7 on the four filter modes gives 3.0.
// Decimals stay refused although the result is a float, and a depth passes through unscaled.
TEST(DeviceOperatorValue, PickIndexBecomesAFloat)
{
    Device filter(DeviceKind::filter);
    DeviceParamId mode = key_of("mode");
    EXPECT_EQ(filter.operator_value(mode, idx(2)), Scalar::f32(2.0f));
    EXPECT_EQ(filter.operator_value(mode, idx(7)), Scalar::f32(3.0f));
    EXPECT_FALSE(filter.operator_value(mode, dec(2.0f)).has_value());
    EXPECT_EQ(filter.scale_depth(mode, 3.0f), 3.0f);
    (void)filter.set_param_value(mode, idx(1));
    EXPECT_EQ(filter.current_operator_value(mode), Scalar::f32(1.0f));
    EXPECT_FALSE(filter.scale_depth(key_of("gain"), 3.0f).has_value());
}

} // namespace document_clip_mixer_device_device_test
