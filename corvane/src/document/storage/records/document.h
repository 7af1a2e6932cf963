#pragma once
// A project as stored: the header of "document.json", the clips read from their files, the clip tree and the
// asset registry, per format version. Owns everything in it; moved from the reader on to the upgrade.

#include "base/src/json/union.h"
#include "base/src/uuid.h"
#include "corvane/src/document/storage/records/assets.h"
#include "corvane/src/document/storage/records/clip.h"
#include "corvane/src/document/storage/records/out_of_line.h"
#include "corvane/src/document/storage/records/tree.h"
#include "corvane/src/document/storage/records/values.h"

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace corvane::document::storage::records
{

struct DocumentMetaV13
{
    base::Uuid id;
    std::string name;
    std::vector<std::string> authors;
    std::string description;
    std::uint32_t sample_rate = 0;
    std::map<ContextKindV11, InputValueV8> context_values;

    friend bool operator==(const DocumentMetaV13&, const DocumentMetaV13&) = default;
};
constexpr auto json_record(std::type_identity<DocumentMetaV13>)
{
    using base::json::field;
    return base::json::record<DocumentMetaV13>(
        "DocumentMetaV13", field<&DocumentMetaV13::id>("id"), field<&DocumentMetaV13::name>("name"),
        field<&DocumentMetaV13::authors>("authors"), field<&DocumentMetaV13::description>("description"),
        field<&DocumentMetaV13::sample_rate>("sample_rate"),
        field<&DocumentMetaV13::context_values>("context_values"));
}

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::DocumentMetaV13>
    : corvane::document::storage::records::OutOfLineCodec<
          corvane::document::storage::records::DocumentMetaV13>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::DocumentMetaV13>;

namespace corvane::document::storage::records
{

// The members of a version-14 project; each is read from a file of its own.
struct StoredDocumentV14
{
    DocumentMetaV13 meta;
    std::map<ClipId, ClipV14> clips;
    ClipTreeV7 clip_tree;
    std::map<AssetId, AssetEntryV9> assets;

    friend bool operator==(const StoredDocumentV14&, const StoredDocumentV14&) = default;
};

// One alternative per stored format version, in version order.
struct StoredDocument : std::variant<StoredDocumentV14>
{
    using variant::variant;
};

} // namespace corvane::document::storage::records
