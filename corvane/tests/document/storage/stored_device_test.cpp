// Live devices to stored records and back: every kind field for field, and stored values outside the ranges
// (infinities included) brought inside them.

#include "corvane/src/document/storage/stored_device.h"

#include "base/src/json/io.h"
#include "corvane/tests/document/storage/clipboard/device_samples.h"

#include <gtest/gtest.h>

#include <string>

namespace document_storage_stored_device_test
{

using namespace corvane::document;
using namespace corvane::document::storage;
using clip::mixer::device::Device;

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
