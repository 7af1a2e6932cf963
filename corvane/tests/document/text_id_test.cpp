// Text identifiers: capacities held whole and refused beyond, display, byte order with a prefix first.

#include "corvane/src/document/text_id.h"

#include <gtest/gtest.h>

#include <string>

namespace document_text_id_test
{

using namespace corvane::document;

template <class Id> void check_capacity(std::size_t capacity)
{
    EXPECT_EQ(Id::capacity, capacity);
    std::string whole(capacity, 'x');
    std::optional<Id> held = Id::from_text(whole);
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->view(), whole);
    EXPECT_EQ(held->size(), capacity);
    EXPECT_FALSE(Id::from_text(whole + "y").has_value());
    std::optional<Id> empty = Id::from_text("");
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->to_string(), "");
    EXPECT_TRUE(empty->empty());
}

TEST(TextId, HoldsItsCapacityWholeAndRefusesOneByteMore)
{
    {
        SCOPED_TRACE("CoreInputId");
        check_capacity<CoreInputId>(47);
    }
    {
        SCOPED_TRACE("OutputId");
        check_capacity<OutputId>(47);
    }
    {
        SCOPED_TRACE("ModulatorParamId");
        check_capacity<ModulatorParamId>(31);
    }
    {
        SCOPED_TRACE("DeviceParamId");
        check_capacity<DeviceParamId>(31);
    }
    // A 32-byte name fits a core input but not a device parameter.
    std::string name(32, 'p');
    EXPECT_TRUE(CoreInputId::from_text(name).has_value());
    EXPECT_FALSE(DeviceParamId::from_text(name).has_value());
    // The longest compiled-in name: "enabled:" and an instance id's text.
    EXPECT_EQ(CoreInputId::checked("enabled:0f8e6a2c-4b1d-4e2f-9a3b-5c6d7e8f9a0b").size(), 44u);
}

TEST(TextId, OrdersByteByByteWithAPrefixFirst)
{
    struct Case
    {
        const char* a;
        const char* b;
    };
    // Each a sorts strictly before b.
    const Case cases[] = {
        {"", "a"},
        {"gain", "gain2"},
        {"Gain", "gain"},
        {"z", "\xc3\xa9"}, // bytes compare unsigned: 'z' (0x7a) before 0xc3
        {"count", "selection"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.a) + " < " + c.b);
        CoreInputId a = CoreInputId::checked(c.a);
        CoreInputId b = CoreInputId::checked(c.b);
        EXPECT_LT(a, b);
        EXPECT_GT(b, a);
        EXPECT_NE(a, b);
        EXPECT_EQ(a, CoreInputId::checked(c.a));
        EXPECT_NE(std::hash<CoreInputId>{}(a), std::hash<CoreInputId>{}(b));
    }
}

} // namespace document_text_id_test
