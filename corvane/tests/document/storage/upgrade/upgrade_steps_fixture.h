#pragma once
// What the tests of the upgrade steps of versions 2 to 6 share: identifiers that name their kind and number,
// a document's header, tree and assets, and the checks of what every step carries over unchanged. One test
// thread.

#include "corvane/src/document/storage/records/document_v2_to_v7.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <type_traits>
#include <variant>
#include <vector>

namespace corvane_test
{

// "<kind>000000-0000-4000-8000-0000000000<number>", in hexadecimal.
template <class Id> Id upgrade_id(std::uint8_t kind, std::uint8_t number)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = kind;
    bytes[6] = 0x40;
    bytes[8] = 0x80;
    bytes[15] = number;
    if constexpr (std::is_same_v<Id, base::Uuid>)
        return base::Uuid(bytes);
    else
        return Id{base::Uuid(bytes)};
}

// A header, a tree of one clip row and one asset, which none of the steps looks at.
template <class Document> Document upgrade_frame()
{
    using namespace corvane::document::storage::records;
    Document document;
    document.meta = DocumentMetaV2{"Frame", {"Ann", "Bo"}, 48000};
    const auto row = upgrade_id<base::Uuid>(0xe1, 1);
    document.clip_tree.nodes.emplace(
        row, TreeNodeV1{TreeNodeKindV1(upgrade_id<corvane::document::ClipId>(0xc1, 1))});
    document.clip_tree.roots = {row};
    AssetEntryV1 asset;
    asset.path = "assets/kick.wav";
    asset.original_filename = "kick.wav";
    asset.content_hash = "00112233";
    asset.file_size_bytes = 1234;
    document.assets.emplace(upgrade_id<corvane::document::AssetId>(0xa1, 1), std::move(asset));
    return document;
}

template <class Before, class After> void expect_same_frame(const Before& before, const After& after)
{
    EXPECT_TRUE(after.meta == before.meta);
    EXPECT_TRUE(after.clip_tree == before.clip_tree);
    EXPECT_TRUE(after.assets == before.assets);
}

template <class Map> auto clip_ids(const Map& clips)
{
    std::vector<corvane::document::ClipId> ids;
    for (const auto& entry : clips)
        ids.push_back(entry.first);
    return ids;
}

// The members that no step of versions 2 to 6 changes.
template <class Before, class After>
void expect_same_looks_and_instances(const Before& before, const After& after)
{
    EXPECT_EQ(after.name, before.name);
    EXPECT_EQ(after.color, before.color);
    EXPECT_EQ(after.is_public, before.is_public);
    EXPECT_TRUE(after.core_input_values == before.core_input_values);
    EXPECT_TRUE(after.instances == before.instances);
}

template <class T, class Variant> struct IsAlternative;
template <class T, class... Ts>
struct IsAlternative<T, std::variant<Ts...>> : std::bool_constant<(std::is_same_v<T, Ts> || ...)>
{
};

// The same alternative, by position, holding an equal value (the kinds a step leaves as they are).
template <class Before, class After> void expect_same_kind_and_value(const Before& before, const After& after)
{
    ASSERT_EQ(after.index(), before.index());
    std::visit(
        [&](const auto& kind)
        {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (IsAlternative<Kind, typename After::variant>::value)
            {
                const Kind* converted = std::get_if<Kind>(&after);
                ASSERT_NE(converted, nullptr);
                EXPECT_TRUE(*converted == kind);
            }
            else
                ADD_FAILURE() << "a kind that the step converts";
        },
        before);
}

} // namespace corvane_test
