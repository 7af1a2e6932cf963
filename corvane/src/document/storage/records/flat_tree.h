#pragma once
// The flat clip trees of versions 1 to 6: rows by row id, each placing a clip or a folder that lists its
// children by row id, and the rows at the top. Read as stored; whether rows exist, are reached once and nest
// within a project's depth is checked when they are turned into folders. Plain values, any thread.

#include "base/src/json/union.h"
#include "base/src/json/value.h"
#include "corvane/src/document/storage/records/out_of_line.h"
#include "corvane/src/document/storage/records/value_codecs.h"

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace corvane::document::storage::records
{

// Stored as the struct variant TreeNodeKindV1::Folder.
struct FolderNodeV1
{
    std::string name;
    std::vector<base::Uuid> children;

    friend bool operator==(const FolderNodeV1&, const FolderNodeV1&) = default;
};
constexpr auto json_record(std::type_identity<FolderNodeV1>)
{
    using base::json::field;
    return base::json::record<FolderNodeV1>("Folder", field<&FolderNodeV1::name>("name"),
                                            field<&FolderNodeV1::children>("children"));
}

// Both kinds carry content: a bare "clip" or "folder" is refused.
struct TreeNodeKindV1 : std::variant<ClipId, FolderNodeV1>
{
    using variant::variant;
};
constexpr auto json_union(std::type_identity<TreeNodeKindV1>)
{
    using base::json::variant;
    return base::json::external_union<TreeNodeKindV1>("TreeNodeKindV1", variant<0>("clip"),
                                                      variant<1>("folder"));
}

struct TreeNodeV1
{
    TreeNodeKindV1 kind;

    friend bool operator==(const TreeNodeV1&, const TreeNodeV1&) = default;
};
constexpr auto json_record(std::type_identity<TreeNodeV1>)
{
    return base::json::record<TreeNodeV1>("TreeNodeV1", base::json::field<&TreeNodeV1::kind>("kind"));
}

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::TreeNodeV1>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::TreeNodeV1>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::TreeNodeV1>;

namespace corvane::document::storage::records
{

// Rows by row id; a row id given twice keeps the later row.
using TreeNodesV1 = std::map<base::Uuid, TreeNodeV1>;
template <class Source> base::Result<void> read_tree_nodes_v1(Source& source, TreeNodesV1& out)
{
    return base::json::Codec<TreeNodesV1>::read(source, out);
}
base::Result<TreeNodesV1> read_tree_nodes_v1_from_value(const base::json::Value& value);

// Version 1, inside "document.json".
struct ClipTreeV1
{
    TreeNodesV1 nodes;
    std::vector<base::Uuid> top_level;

    static base::Result<ClipTreeV1> deserialize_from_value(const base::json::Value& value);

    friend bool operator==(const ClipTreeV1&, const ClipTreeV1&) = default;
};
constexpr auto json_record(std::type_identity<ClipTreeV1>)
{
    using base::json::field;
    return base::json::record<ClipTreeV1>("ClipTreeV1", field<&ClipTreeV1::nodes>("nodes"),
                                          field<&ClipTreeV1::top_level>("top_level"));
}

// Versions 2 to 6, in "clip_tree.json".
struct ClipTreeV2
{
    TreeNodesV1 nodes;
    std::vector<base::Uuid> roots;

    friend bool operator==(const ClipTreeV2&, const ClipTreeV2&) = default;
};
constexpr auto json_record(std::type_identity<ClipTreeV2>)
{
    using base::json::field;
    return base::json::record<ClipTreeV2>("ClipTreeV2", field<&ClipTreeV2::nodes>("nodes"),
                                          field<&ClipTreeV2::roots>("roots"));
}

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::ClipTreeV1>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::ClipTreeV1>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::ClipTreeV1>;
template <>
struct base::json::Codec<corvane::document::storage::records::ClipTreeV2>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::ClipTreeV2>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::ClipTreeV2>;
