/*
 * Defines a clip tree that nests through FolderV7, whose entries are again ClipTreeEntryV7, and
 * maps it to JSON. Reading starts at the Codec specialization for ClipTreeV7 and follows the
 * json_record and json_union declarations down through each folder.
 */
#pragma once
// The stored clip tree: entries at the top, each a clip or a folder holding its own entries. Whether every
// clip is placed once is checked after reading. Plain values, any thread.

#include "base/src/json/union.h"
#include "corvane/src/document/storage/records/out_of_line.h"
#include "corvane/src/document/storage/records/value_codecs.h"

#include <string>
#include <variant>
#include <vector>

namespace corvane::document::storage::records
{

// Breaks the cycle between folder and entry: a std::vector member may name an incomplete element
// type, provided that type is complete before the vector is used.
struct ClipTreeEntryV7;

struct FolderV7
{
    FolderId id;
    std::string name;
    std::vector<ClipTreeEntryV7> entries;

    friend bool operator==(const FolderV7&, const FolderV7&) = default;
};

struct ClipTreeEntryV7 : std::variant<ClipId, FolderV7>
{
    using variant::variant;
};

constexpr auto json_record(std::type_identity<FolderV7>)
{
    using base::json::field;
    return base::json::record<FolderV7>("FolderV7", field<&FolderV7::id>("id"),
                                        field<&FolderV7::name>("name"), field<&FolderV7::entries>("entries"));
}
constexpr auto json_union(std::type_identity<ClipTreeEntryV7>)
{
    // The numbers are positions in the std::variant, 0 for ClipId and 1 for FolderV7, so
    // reordering the alternatives means renumbering here.
    return base::json::external_union<ClipTreeEntryV7>("ClipTreeEntryV7", base::json::variant<0>("clip"),
                                                       base::json::newtype_variant<1>("folder"));
}

struct ClipTreeV7
{
    std::vector<ClipTreeEntryV7> entries;

    friend bool operator==(const ClipTreeV7&, const ClipTreeV7&) = default;
};
constexpr auto json_record(std::type_identity<ClipTreeV7>)
{
    return base::json::record<ClipTreeV7>("ClipTreeV7", base::json::field<&ClipTreeV7::entries>("entries"));
}

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::ClipTreeV7>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::ClipTreeV7>
{
};
// Other sources link to the instantiation in tree.cpp instead of making their own.
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::ClipTreeV7>;

namespace corvane::document::storage::records
{

} // namespace corvane::document::storage::records
