// Live devices to stored records and back: every kind field for field, and stored values outside the ranges
// (infinities included) brought inside them.

#include "corvane/src/document/storage/stored_device.h"

#include "base/src/json/io.h"
#include "corvane/src/document/debug_text.h"
#include "corvane/tests/document/storage/clipboard/device_samples.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace document_storage_stored_device_test
{

using namespace corvane::document;
using namespace corvane::document::storage;
using clip::mixer::device::Device;
using clip::mixer::device::DeviceKind;

TEST(StoredDevice, EveryKindStoresItsFieldsAndReadsBackEqual)
{
    for (const corvane_test::DeviceSample& sample : corvane_test::device_samples())
    {
        SCOPED_TRACE(sample.stored_text);
        records::DeviceV14 stored = device_to_stored(sample.device);
        auto text = base::json::write_compact(stored);
        ASSERT_TRUE(text.ok());
        EXPECT_EQ(*text, sample.stored_text);
        EXPECT_EQ(device_from_stored_clamped(stored), sample.device);
        // A new device's defaults lie in range and come back unchanged too.
        Device fresh(sample.device.kind());
        EXPECT_EQ(device_from_stored_clamped(device_to_stored(fresh)), fresh);
    }
}

// Every number of a compact text replaced by `number`; the names of choices stay.
std::string with_every_number(std::string_view text, std::string_view number)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();)
    {
        if (text[i] == '-' || (text[i] >= '0' && text[i] <= '9'))
        {
            out += number;
            while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']')
                ++i;
            continue;
        }
        out += text[i++];
    }
    return out;
}

TEST(StoredDevice, ValuesOutsideTheirRangesAreClampedOnRead)
{
    for (const corvane_test::DeviceSample& sample : corvane_test::device_samples())
        for (const char* number : {"1e6", "-1e6", "1e39", "-1e39"})
        {
            SCOPED_TRACE(sample.stored_text + " with " + number);
            const bool high = number[0] != '-';
            std::string text = with_every_number(sample.stored_text, number);
            auto stored = base::json::read_text<records::DeviceV14>(text);
            ASSERT_TRUE(stored.ok()) << stored.error().message;
            Device device = device_from_stored_clamped(*stored);
            EXPECT_EQ(device.kind(), sample.device.kind());
            for (std::string_view key : Device::param_keys(device.kind()))
            {
                auto id = DeviceParamId::checked(key);
                auto descriptor = device.param_descriptor(id);
                ASSERT_TRUE(descriptor.has_value());
                auto value = device.param_value(id);
                ASSERT_TRUE(value.has_value());
                if (const auto* number_quantity = descriptor->quantity.as_number())
                    EXPECT_EQ(value, ScalarValue::decimal(high ? number_quantity->max : number_quantity->min))
                        << key;
                else
                    EXPECT_EQ(value, sample.device.param_value(id)) << key;
            }
        }
}

// The device with `raw` written into the field behind `key` as it stands, past the clamp a setter applies.
Device with_raw_value(Device device, std::string_view key, const ScalarValue& raw)
{
    std::visit([&](auto& record) { store_param_value(record, key, raw); }, device.value());
    return device;
}

// Each parameter brought into range through the setter, one key at a time: the plain path a read follows.
Device clamped_by_key(Device device)
{
    for (std::string_view key : Device::param_keys(device.kind()))
    {
        auto id = DeviceParamId::checked(key);
        device.set_param_value(id, *device.param_value(id));
    }
    return device;
}

// Equal kinds and every parameter equal bit for bit, so that a NaN equals itself and -0 differs from 0.
void expect_same_bits(const Device& actual, const Device& expected)
{
    ASSERT_EQ(actual.kind(), expected.kind());
    for (std::string_view key : Device::param_keys(expected.kind()))
    {
        auto id = DeviceParamId::checked(key);
        std::optional<ScalarValue> a = actual.param_value(id);
        std::optional<ScalarValue> e = expected.param_value(id);
        ASSERT_TRUE(a.has_value() && e.has_value()) << key;
        if (e->as_decimal() != nullptr && a->as_decimal() != nullptr)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(*a->as_decimal()),
                      std::bit_cast<std::uint32_t>(*e->as_decimal()))
                << key << ": " << *a->as_decimal() << " against " << *e->as_decimal();
        else
            EXPECT_EQ(a, e) << key;
    }
}

// Numbers around and far past each bound, both infinities, a NaN and a negative zero; options before the
// first, at both ends and past the last. Each lands in one field while the others keep their defaults, then
// all fields take the same one together, so a field clamped with another parameter's range shows.
TEST(StoredDevice, ReadClampMatchesTheSetterForEveryParameterAndValue)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (DeviceKind kind : clip::mixer::device::all_device_kinds)
    {
        // The pan keeps its fraction as read, clamped to -1..=1, rather than going through its percent.
        if (kind == DeviceKind::pan)
            continue;
        const Device fresh(kind);
        std::vector<std::pair<std::string_view, ScalarValue>> raws;
        for (std::string_view key : Device::param_keys(kind))
        {
            auto descriptor = fresh.param_descriptor(DeviceParamId::checked(key));
            ASSERT_TRUE(descriptor.has_value()) << key;
            if (const auto* number = descriptor->quantity.as_number())
                for (float value :
                     {-inf, -1e6f, std::nextafter(number->min, -inf), number->min,
                      std::nextafter(number->min, inf), -0.0f, 0.0f, std::nextafter(number->max, -inf),
                      number->max, std::nextafter(number->max, inf), 1e6f, inf, nan, -nan})
                    raws.emplace_back(key, ScalarValue::decimal(value));
            else
            {
                auto options = static_cast<std::int32_t>(descriptor->quantity.as_pick()->labels.size());
                for (std::int32_t value : {-1, 0, options - 1, options, 200})
                    raws.emplace_back(key, ScalarValue::integer(value));
            }
        }
        for (const auto& [key, raw] : raws)
        {
            SCOPED_TRACE(std::string(key) + " = " + debug_text(raw));
            Device device = with_raw_value(fresh, key, raw);
            expect_same_bits(device_from_stored_clamped(device_to_stored(device)), clamped_by_key(device));
        }
        for (const auto& [unused, raw] : raws)
        {
            SCOPED_TRACE("every parameter = " + debug_text(raw));
            Device device = fresh;
            for (std::string_view key : Device::param_keys(kind))
                device = with_raw_value(std::move(device), key, raw);
            expect_same_bits(device_from_stored_clamped(device_to_stored(device)), clamped_by_key(device));
        }
    }
}

// The pan's fraction comes back bit for bit within -1..=1, as the nearer bound past it and as the centre, its
// default, when NaN.
// Fractions such as 0.1 and 0.123 would lose their last bit on a way through the percent and back.
TEST(StoredDevice, PanFractionReadsBackAsStoredWithinItsRange)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float stored;
        float expected;
    };
    const Case cases[] = {
        {0.1f, 0.1f},
        {0.123f, 0.123f},
        {-0.1f, -0.1f},
        {0.0f, 0.0f},
        {-0.0f, -0.0f},
        {std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::denorm_min()},
        {1.0f, 1.0f},
        {-1.0f, -1.0f},
        {std::nextafter(1.0f, 0.0f), std::nextafter(1.0f, 0.0f)},
        {std::nextafter(1.0f, 2.0f), 1.0f},
        {std::nextafter(-1.0f, -2.0f), -1.0f},
        {1e6f, 1.0f},
        {inf, 1.0f},
        {-inf, -1.0f},
        {nan, 0.0f},
        {-nan, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        Device device = device_from_stored_clamped(records::DeviceV14(records::PanDevice{c.stored}));
        ASSERT_EQ(device.kind(), DeviceKind::pan);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(std::get<clip::mixer::device::Pan>(device.value()).pan),
                  std::bit_cast<std::uint32_t>(c.expected));
    }
}

TEST(StoredDevice, CopiedDevicesKeepOrderTextsAndBypass)
{
    const auto& samples = corvane_test::device_samples();
    std::vector<clip::mixer::CopiedDevice> copied = {
        {"Tone", std::nullopt, samples[2].device, true},
        {std::nullopt, " spaced ", samples[10].device, false},
    };
    auto stored = clipboard_devices_to_stored(copied);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0],
              (records::StoredDevice{"Tone", device_to_stored(samples[2].device), true, std::nullopt}));
    EXPECT_EQ(stored[1], (records::StoredDevice{std::nullopt, records::ToStereoDevice{}, false,
                                                std::string(" spaced ")}));
    EXPECT_TRUE(clipboard_devices_to_stored({}).empty());
}

} // namespace document_storage_stored_device_test
