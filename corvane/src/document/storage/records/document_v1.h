/*
 * Builds the document from the inside out: the clip record and its codec come first, then the
 * document that holds a map of clips. Both codecs derive from ValueOnlyCodec and are declared
 * extern, so including files don't instantiate them. The namespace is closed and reopened between
 * the two because a specialisation of base::json::Codec can't be declared inside it.
 */
#pragma once
// The version-1 document: header, asset registry, every clip and the flat clip tree, all in the "document"
// member of "document.json". Only ever read, from the parsed value; copies and comparisons are compiled with
// the readers. Plain values, any thread.

#include "corvane/src/document/storage/records/assets_v1.h"
#include "corvane/src/document/storage/records/connections_v1_to_v12.h"
#include "corvane/src/document/storage/records/core_v1_to_v10.h"
#include "corvane/src/document/storage/records/flat_tree.h"
#include "corvane/src/document/storage/records/mixer_v1_to_v8.h"
#include "corvane/src/document/storage/records/patch_v1_to_v7.h"
#include "corvane/src/document/storage/records/value_only.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane::document::storage::records
{

// Holds no id of its own: a clip is identified only by its key in the document's map, so code that
// takes one out must carry the key along.
struct ClipV1
{
    // Optional, so a clip without a name stays distinct from one whose name is empty.
    std::optional<std::string> name;
    std::uint8_t color = 0;
    // Stored as "public".
    bool is_public = false;
    AnyClipCoreV1 core;
    std::map<CoreInputId, InputValueV1> core_input_values;
    std::map<InstanceId, InstanceV1> instances;
    PatchV1 patch;
    MixerV1 mixer;
    ConnectionsV1 connections;

    // Declaring constructors makes this a non-aggregate: it can't be brace-initialised field by
    // field, so start from the default and assign the members.
    ClipV1();
    ClipV1(const ClipV1&);
    ClipV1(ClipV1&&) noexcept;
    ClipV1& operator=(const ClipV1&);
    ClipV1& operator=(ClipV1&&) noexcept;
    ~ClipV1();

    friend bool operator==(const ClipV1&, const ClipV1&);

    // The document's whole "clips" object, keys as identifier text; two spellings of one id keep the clip
    // read later.
    static base::Result<std::map<ClipId, ClipV1>> deserialize_from_value(const base::json::Value& value);
};
constexpr auto json_record(std::type_identity<ClipV1>)
{
    using base::json::field;
    // The key "public" is a C++ keyword, so the member needs another name; the string alone
    // decides what is matched in the file.
    return base::json::record<ClipV1>("ClipV1", field<&ClipV1::name>("name"), field<&ClipV1::color>("color"),
                                      field<&ClipV1::is_public>("public"), field<&ClipV1::core>("core"),
                                      field<&ClipV1::core_input_values>("core_input_values"),
                                      field<&ClipV1::instances>("instances"), field<&ClipV1::patch>("patch"),
                                      field<&ClipV1::mixer>("mixer"),
                                      field<&ClipV1::connections>("connections"));
}

} // namespace corvane::document::storage::records

// Placed ahead of DocumentV1, whose clips use this record, so that no use of the codec can come
// before its specialisation.
template <>
struct base::json::Codec<corvane::document::storage::records::ClipV1>
    : corvane::document::storage::records::ValueOnlyCodec<corvane::document::storage::records::ClipV1>
{
};
extern template struct corvane::document::storage::records::ValueOnlyCodec<
    corvane::document::storage::records::ClipV1>;

namespace corvane::document::storage::records
{

struct DocumentV1
{
    std::string name;
    std::vector<std::string> authors;
    std::uint32_t sample_rate = 0;
    AssetRegistryV1 assets;
    std::map<ClipId, ClipV1> clips;
    ClipTreeV1 clip_tree;

    DocumentV1();
    DocumentV1(const DocumentV1&);
    // The noexcept is a promise that StoredDocument's own noexcept move relies on; a member that
    // threw while moving would end the program.
    DocumentV1(DocumentV1&&) noexcept;
    DocumentV1& operator=(const DocumentV1&);
    DocumentV1& operator=(DocumentV1&&) noexcept;
    ~DocumentV1();

    // Defaulted in document_v1.cpp, so it compares member by member, and a new field is included
    // once that file is recompiled.
    friend bool operator==(const DocumentV1&, const DocumentV1&);
};
constexpr auto json_record(std::type_identity<DocumentV1>)
{
    using base::json::field;
    return base::json::record<DocumentV1>(
        "DocumentV1", field<&DocumentV1::name>("name"), field<&DocumentV1::authors>("authors"),
        field<&DocumentV1::sample_rate>("sample_rate"), field<&DocumentV1::assets>("assets"),
        field<&DocumentV1::clips>("clips"), field<&DocumentV1::clip_tree>("clip_tree"));
}

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::DocumentV1>
    : corvane::document::storage::records::ValueOnlyCodec<corvane::document::storage::records::DocumentV1>
{
};
// The matching explicit instantiation is in document_v1.cpp; without it, users of this codec would
// fail to link.
extern template struct corvane::document::storage::records::ValueOnlyCodec<
    corvane::document::storage::records::DocumentV1>;
