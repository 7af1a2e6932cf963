// Random identifiers: version and variant bits, text form, and byte order agreeing with text order.

#include "corvane/src/document/uuid_id.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace document_uuid_id_test
{

using namespace corvane::document;

TEST(UuidId, FreshIdentifiersCarryVersionAndVariantAndDiffer)
{
    std::unordered_set<ClipId> seen;
    for (int i = 0; i < 64; ++i)
    {
        ClipId id = ClipId::new_v4();
        // The upper half of byte 6 holds the version, and the top two bits of byte 8 hold the
        // variant.
        EXPECT_EQ(id.uuid.bytes()[6] >> 4, 0x4);
        EXPECT_EQ(id.uuid.bytes()[8] >> 6, 0b10);
        // insert() reports false for an id that is already in the set, so a repeat fails here.
        EXPECT_TRUE(seen.insert(id).second);
    }
    EXPECT_NE(new_uuid_v4(), new_uuid_v4());
}

TEST(UuidId, TextIsLowerCaseHyphenated)
{
    for (int i = 0; i < 16; ++i)
    {
        std::string text = InstanceId::new_v4().to_string();
        SCOPED_TRACE(text);
        // 32 hex digits and 4 hyphens. The loop below relies on this length.
        ASSERT_EQ(text.size(), 36u);
        for (std::size_t at = 0; at < text.size(); ++at)
        {
            if (at == 8 || at == 13 || at == 18 || at == 23)
                EXPECT_EQ(text[at], '-');
            else
                EXPECT_TRUE((text[at] >= '0' && text[at] <= '9') || (text[at] >= 'a' && text[at] <= 'f'));
        }
    }
    std::array<std::uint8_t, 16> bytes = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                                          0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};
    EXPECT_EQ(StepId{base::Uuid(bytes)}.to_string(), "01234567-89ab-cdef-fedc-ba9876543210");
}

TEST(UuidId, ByteOrderIsTextOrder)
{
    for (int i = 0; i < 200; ++i)
    {
        LaneId a = LaneId::new_v4();
        LaneId b = LaneId::new_v4();
        // Share a prefix now and then, so that later bytes decide.
        if (i % 2 == 0)
        {
            std::array<std::uint8_t, 16> bytes = b.uuid.bytes();
            // Copies the first i % 16 bytes of a: none for i = 16, six for i = 22. As i is even
            // here, at most 14 are shared.
            for (int at = 0; at < i % 16; ++at)
                bytes[at] = a.uuid.bytes()[at];
            b = LaneId{base::Uuid(bytes)};
        }
        SCOPED_TRACE(a.to_string() + " " + b.to_string());
        // The orders can agree because hyphens stand at fixed positions and '0' to '9' sort before
        // 'a' to 'f' in ASCII; upper-case digits would keep this too, but mixed case would not.
        EXPECT_EQ(a < b, a.to_string() < b.to_string());
        EXPECT_EQ(a == b, a.to_string() == b.to_string());
    }
}

TEST(UuidId, AssetIdIsTheStreamPoolsIdentifier)
{
    // Checked while compiling: both names have to mean one type, not merely two that convert.
    static_assert(std::is_same_v<AssetId, wobrix::core::AssetId>);
    AssetId id = AssetId::new_v4();
    EXPECT_EQ(id.uuid.version(), 4);
}

} // namespace document_uuid_id_test
