// Channel types: display texts, byte codes and the Tarnel types of their signals.

#include "corvane/src/document/data_type/channel_type.h"

#include "tarnel/src/data_type/ty.h"

#include <gtest/gtest.h>

namespace document_data_type_channel_type_test
{

using namespace corvane::document::data_type;
using tarnel::data_type::DataType;
using tarnel::data_type::PrimitiveType;

// A row ties a channel type to its text, code and layout, and the loop also goes back from code to
// type.
TEST(ChannelType, TextsAndCodes)
{
    struct Case
    {
        ChannelType type;
        const char* text;
        std::uint8_t code;
        std::optional<ChannelLayout> layout;
    };
    // Notes have no layout, so their row expects an empty optional instead of a default such as
    // mono.
    const Case cases[] = {
        {ChannelType::audio(ChannelLayout::mono), "mono audio", 0, ChannelLayout::mono},
        {ChannelType::audio(ChannelLayout::stereo), "stereo audio", 1, ChannelLayout::stereo},
        {ChannelType::notes(), "notes", 2, std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.type.text(), c.text);
        EXPECT_EQ(c.type.code(), c.code);
        EXPECT_EQ(c.type.layout(), c.layout);
        // from_code returns an optional, which equals a plain value only when it holds one.
        EXPECT_EQ(ChannelType::from_code(c.code), c.type);
    }
    // 3 is the first number after the codes 0 to 2 above; an unknown code gives an empty result.
    EXPECT_EQ(ChannelType::from_code(3), std::nullopt);
    EXPECT_NE(ChannelType::notes(), ChannelType::audio(ChannelLayout::mono));
}

TEST(ChannelType, TarnelTypeLeaves)
{
    using tarnel::data_type::Ty;
    Ty mono = ChannelType::audio(ChannelLayout::mono).to_tarnel_type();
    // ASSERT ends the test here, so data_type() is not asked of a type that is no leaf.
    ASSERT_TRUE(mono.is_leaf());
    EXPECT_EQ(mono.data_type(), DataType::primitive(PrimitiveType::f32));
    // A scalar reports no width at all, not a width of 1.
    EXPECT_EQ(mono.data_type().width(), std::nullopt);

    Ty stereo = ChannelType::audio(ChannelLayout::stereo).to_tarnel_type();
    // Stereo is still a single leaf: one vector of two f32, not two separate leaves.
    ASSERT_TRUE(stereo.is_leaf());
    EXPECT_EQ(stereo.data_type(), DataType::vector(PrimitiveType::f32, 2));

    Ty notes = ChannelType::notes().to_tarnel_type();
    ASSERT_FALSE(notes.is_leaf());
    std::vector<DataType> leaves;
    notes.collect_leaves(leaves);
    // The comparison covers order and repeats: i32, i64, then f32 twice.
    EXPECT_EQ(leaves, (std::vector<DataType>{
                          DataType::primitive(PrimitiveType::i32), DataType::primitive(PrimitiveType::i64),
                          DataType::primitive(PrimitiveType::f32), DataType::primitive(PrimitiveType::f32)}));
}

} // namespace document_data_type_channel_type_test
