// Equality, hashing and the total order of target paths, sources, scalar values and document issues.

#include "corvane/src/document/document_issue.h"
#include "corvane/src/document/input_path.h"
#include "corvane/src/document/source.h"
#include "corvane/src/document/value_kind.h"
#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace document_input_path_test
{

using namespace corvane::document;
using corvane::document::clip::context::ContextKind;
using corvane_test::id_of;

CoreInputId core(const char* text)
{
    return CoreInputId::checked(text);
}

TEST(InputPath, TotalOrderIsVariantThenFields)
{
    InstanceId low = id_of<InstanceId>(0x01);
    InstanceId high = id_of<InstanceId>(0xf0);
    auto device = [](std::uint8_t channel, std::uint8_t step, const char* param)
    {
        return InputPath{InputPath::DeviceParam{
            {id_of<ChannelId>(channel), id_of<StepId>(step), DeviceParamId::checked(param)}}};
    };
    // Strictly ascending.
    const std::vector<InputPath> ascending = {
        {InputPath::CoreInput{core("")}},
        {InputPath::CoreInput{core("count")}},
        {InputPath::CoreInput{core("count2")}},
        {InputPath::CoreInput{core("selection")}},
        {InputPath::InstanceInput{low, id_of<ClipInputId>(0xff)}},
        {InputPath::InstanceInput{high, id_of<ClipInputId>(0x00)}},
        {InputPath::InstanceInput{high, id_of<ClipInputId>(0x80)}},
        {InputPath::InstanceContext{low, ContextKind::tempo}},
        {InputPath::InstanceContext{high, ContextKind::tempo}},
        device(0x01, 0xff, "z"),
        device(0x02, 0x00, "a"),
        device(0x02, 0x01, "a"),
        device(0x02, 0x01, "b"),
        {InputPath::ModulatorParam{id_of<ModulatorId>(0x01), ModulatorParamId::checked("rate")}},
        {InputPath::ModulatorParam{id_of<ModulatorId>(0x02), ModulatorParamId::checked("depth")}},
    };
    std::unordered_set<InputPath> set(ascending.begin(), ascending.end());
    EXPECT_EQ(set.size(), ascending.size());
    for (std::size_t i = 0; i < ascending.size(); ++i)
        for (std::size_t j = 0; j < ascending.size(); ++j)
        {
            SCOPED_TRACE(testing::Message() << i << " vs " << j);
            EXPECT_EQ(ascending[i] < ascending[j], i < j);
            EXPECT_EQ(ascending[i] == ascending[j], i == j);
        }
    InputPath copy = ascending[9];
    EXPECT_EQ(std::hash<InputPath>{}(copy), std::hash<InputPath>{}(ascending[9]));
    EXPECT_TRUE(set.contains(copy));
}

TEST(StoredValueTarget, EqualityAndOrder)
{
    InstanceId instance = id_of<InstanceId>(0x07);
    const std::vector<StoredValueTarget> ascending = {
        {StoredValueTarget::Core{core("bpm")}},
        {StoredValueTarget::Core{core("count")}},
        {StoredValueTarget::Instance{instance, id_of<ClipInputId>(0x01)}},
        {StoredValueTarget::InstanceContext{instance, ContextKind::tempo}},
    };
    std::unordered_set<StoredValueTarget> set(ascending.begin(), ascending.end());
    EXPECT_EQ(set.size(), ascending.size());
    for (std::size_t i = 0; i < ascending.size(); ++i)
        for (std::size_t j = 0; j < ascending.size(); ++j)
        {
            EXPECT_EQ(ascending[i] < ascending[j], i < j);
            EXPECT_EQ(ascending[i] == ascending[j], i == j);
        }
}

TEST(Source, EqualityByVariantAndIdentifier)
{
    ClipInputId input = id_of<ClipInputId>(0x01);
    ModulatorId modulator = id_of<ModulatorId>(0x01);
    EXPECT_EQ(Source::input(input), Source::input(input));
    EXPECT_NE(Source::input(input), Source::input(id_of<ClipInputId>(0x02)));
    // Same bytes, different variants.
    EXPECT_NE(Source::input(input), Source::modulator(modulator));
    EXPECT_EQ(Source::context(ContextKind::tempo), Source::context(ContextKind::tempo));
    std::unordered_set<Source> set = {Source::input(input), Source::modulator(modulator),
                                      Source::context(ContextKind::tempo),
                                      Source::context(ContextKind::tempo)};
    EXPECT_EQ(set.size(), 3u);
}

TEST(ScalarValue, KindsAndEquality)
{
    EXPECT_EQ(ScalarValue::boolean(true).kind(), ValueKind::bool_);
    EXPECT_EQ(ScalarValue::integer(1).kind(), ValueKind::integer);
    EXPECT_EQ(ScalarValue::decimal(1.0f).kind(), ValueKind::decimal);
    // Equal numbers of different kinds differ.
    EXPECT_NE(ScalarValue::integer(1), ScalarValue::decimal(1.0f));
    EXPECT_NE(ScalarValue::integer(1), ScalarValue::boolean(true));
    EXPECT_EQ(ScalarValue::decimal(0.5f), ScalarValue::decimal(0.5f));
    EXPECT_EQ(*ScalarValue::integer(-7).as_integer(), -7);
    EXPECT_EQ(ScalarValue::integer(-7).as_decimal(), nullptr);
    std::unordered_set<ScalarValue> set = {ScalarValue::integer(1), ScalarValue::decimal(1.0f),
                                           ScalarValue::boolean(true), ScalarValue::integer(1)};
    EXPECT_EQ(set.size(), 3u);
}

TEST(DocumentIssue, EqualityByVariantAndFields)
{
    using I = DocumentIssue;
    ChannelId channel = id_of<ChannelId>(0x01);
    InputPath target{InputPath::CoreInput{core("bpm")}};
    Source source = Source::input(id_of<ClipInputId>(0x02));
    EXPECT_EQ(I{I::DependencyCycle{}}, I{I::DependencyCycle{}});
    // Same channel, different causes.
    EXPECT_NE(I{I::ChannelType{channel}}, I{I::ChannelInputTypeMismatch{channel}});
    EXPECT_NE(I{I::ChannelType{channel}}, I{I::ChannelType{id_of<ChannelId>(0x02)}});
    EXPECT_EQ((I{I::SourceTypeMismatch{target, source, SourceRole::base}}),
              (I{I::SourceTypeMismatch{target, source, SourceRole::base}}));
    EXPECT_NE((I{I::SourceTypeMismatch{target, source, SourceRole::base}}),
              (I{I::SourceTypeMismatch{target, source, SourceRole::modulation}}));
    EXPECT_NE(I{I::MissingAsset{id_of<AssetId>(0x03)}}, I{I::ClipRangePastAssetEnd{id_of<AssetId>(0x03)}});
}

} // namespace document_input_path_test
