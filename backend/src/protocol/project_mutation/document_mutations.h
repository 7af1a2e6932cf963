/*
 * Pairs plain structs with constexpr json_record overloads that bind JSON keys to members through
 * member pointers. Each overload takes an empty std::type_identity tag, so a table can be chosen
 * by type without building a record. The overloads share the structs' namespace, which lets
 * argument-dependent lookup find them through the tag's template argument. Nothing here applies an
 * edit: the structs only carry values, and the tables only describe them.
 */
#pragma once
// The edits of the document's clip tree and of its name, authors and description, each a record read from
// a mutation's body. Ids are parsed, never looked up; texts stay as sent, the planner trims them. Any
// thread; tables are constants.

#include "backend/src/protocol/request/ids.h"
#include "backend/src/protocol/request/model_codecs.h"
#include "base/src/json/record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace backend::protocol::project_mutation
{

// No parent is the top level of the tree; no index is after its last entry.
struct DocumentInsertNewClip
{
    corvane::document::ClipId id;
    corvane::document::clip::NewClipArgs args;
    std::optional<corvane::document::FolderId> parent;
    // Zero and absent are different requests: 0 names the first position, while no value means
    // after the last entry. In a folder of three entries, no value therefore lands the clip at
    // position 3. The unsigned type cannot hold a negative index.
    std::optional<std::uint32_t> index;
    // The defaulted comparison covers every member in declaration order, so a member added later
    // takes part without a change here.
    friend bool operator==(const DocumentInsertNewClip&, const DocumentInsertNewClip&) = default;
};

struct DocumentRemoveEntries
{
    // Equality follows the vector, so order and repeats count: the entries a, b differ from b, a.
    std::vector<corvane::document::tree::ClipTreeEntry> entries;
    friend bool operator==(const DocumentRemoveEntries&, const DocumentRemoveEntries&) = default;
};

struct DocumentInsertFolder
{
    corvane::document::FolderId id;
    std::string name;
    std::optional<corvane::document::FolderId> parent;
    std::optional<std::uint32_t> index;
    friend bool operator==(const DocumentInsertFolder&, const DocumentInsertFolder&) = default;
};

struct DocumentMoveEntries
{
    std::vector<corvane::document::tree::ClipTreeEntry> entries;
    // The optional has two states only, so it cannot say "keep the present parent"; a move that
    // stays inside a folder has to name that folder.
    std::optional<corvane::document::FolderId> new_parent;
    std::optional<std::uint32_t> index;
    friend bool operator==(const DocumentMoveEntries&, const DocumentMoveEntries&) = default;
};

struct DocumentRenameFolder
{
    corvane::document::FolderId folder;
    std::string name;
    friend bool operator==(const DocumentRenameFolder&, const DocumentRenameFolder&) = default;
};

struct DocumentSetName
{
    // Not optional, unlike a channel's or an input's name: the one blank value it can hold is an
    // empty string.
    std::string name;
    friend bool operator==(const DocumentSetName&, const DocumentSetName&) = default;
};

struct DocumentSetAuthors
{
    // Holds a whole list, as no edit here adds or removes a single author.
    std::vector<std::string> authors;
    friend bool operator==(const DocumentSetAuthors&, const DocumentSetAuthors&) = default;
};

struct DocumentSetDescription
{
    std::string description;
    friend bool operator==(const DocumentSetDescription&, const DocumentSetDescription&) = default;
};

constexpr auto json_record(std::type_identity<DocumentInsertNewClip>)
{
    using base::json::field;
    using request::RequestId;
    using R = DocumentInsertNewClip;
    // Ids name RequestId as their codec, and an optional id needs it wrapped in OptionalCodec;
    // fields without a codec argument use the one that belongs to their type.
    return base::json::record<R>(
        "DocumentInsertNewClip", field<&R::id, RequestId>("id"), field<&R::args>("args"),
        field<&R::parent, base::json::OptionalCodec<RequestId>>("parent"), field<&R::index>("index"));
}

constexpr auto json_record(std::type_identity<DocumentRemoveEntries>)
{
    using R = DocumentRemoveEntries;
    return base::json::record<R>("DocumentRemoveEntries", base::json::field<&R::entries>("entries"));
}

constexpr auto json_record(std::type_identity<DocumentInsertFolder>)
{
    using base::json::field;
    using request::RequestId;
    using R = DocumentInsertFolder;
    return base::json::record<R>(
        "DocumentInsertFolder", field<&R::id, RequestId>("id"), field<&R::name>("name"),
        field<&R::parent, base::json::OptionalCodec<RequestId>>("parent"), field<&R::index>("index"));
}

constexpr auto json_record(std::type_identity<DocumentMoveEntries>)
{
    using base::json::field;
    using R = DocumentMoveEntries;
    // The key is "new_parent", not the "parent" of the inserts, so the two bodies are not
    // interchangeable.
    return base::json::record<R>(
        "DocumentMoveEntries", field<&R::entries>("entries"),
        field<&R::new_parent, base::json::OptionalCodec<request::RequestId>>("new_parent"),
        field<&R::index>("index"));
}

constexpr auto json_record(std::type_identity<DocumentRenameFolder>)
{
    using base::json::field;
    using R = DocumentRenameFolder;
    return base::json::record<R>("DocumentRenameFolder", field<&R::folder, request::RequestId>("folder"),
                                 field<&R::name>("name"));
}

constexpr auto json_record(std::type_identity<DocumentSetName>)
{
    using R = DocumentSetName;
    return base::json::record<R>("DocumentSetName", base::json::field<&R::name>("name"));
}

constexpr auto json_record(std::type_identity<DocumentSetAuthors>)
{
    using R = DocumentSetAuthors;
    return base::json::record<R>("DocumentSetAuthors", base::json::field<&R::authors>("authors"));
}

constexpr auto json_record(std::type_identity<DocumentSetDescription>)
{
    using R = DocumentSetDescription;
    return base::json::record<R>("DocumentSetDescription", base::json::field<&R::description>("description"));
}

} // namespace backend::protocol::project_mutation
