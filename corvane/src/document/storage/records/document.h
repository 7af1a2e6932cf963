#pragma once
// A project as stored: the header of "document.json", the clips read from their files, the clip tree and the
// asset registry, per format version. Owns everything in it; moved from the reader on to the upgrade.

#include "base/src/json/union.h"
#include "base/src/uuid.h"
#include "corvane/src/document/storage/records/assets.h"
#include "corvane/src/document/storage/records/assets_v1.h"
#include "corvane/src/document/storage/records/clip.h"
#include "corvane/src/document/storage/records/clip_v2_to_v6.h"
#include "corvane/src/document/storage/records/clip_v8_to_v13.h"
#include "corvane/src/document/storage/records/document_meta.h"
#include "corvane/src/document/storage/records/document_v1.h"
#include "corvane/src/document/storage/records/flat_tree.h"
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

// The members of a project of each version; each is read from a file of its own. Versions 2 to 6 keep the
// flat tree as read. Their copies and comparisons are compiled once, in stored_document_v2_to_v7.cpp,
// stored_document_v8_to_v13.cpp and stored_document_v14.cpp.
struct StoredDocumentV2
{
    DocumentMetaV2 meta;
    std::map<ClipId, ClipV2> clips;
    ClipTreeV2 clip_tree;
    std::map<AssetId, AssetEntryV1> assets;

    StoredDocumentV2();
    StoredDocumentV2(const StoredDocumentV2&);
    StoredDocumentV2(StoredDocumentV2&&) noexcept;
    StoredDocumentV2& operator=(const StoredDocumentV2&);
    StoredDocumentV2& operator=(StoredDocumentV2&&) noexcept;
    ~StoredDocumentV2();

    friend bool operator==(const StoredDocumentV2&, const StoredDocumentV2&);
};
struct StoredDocumentV3
{
    DocumentMetaV2 meta;
    std::map<ClipId, ClipV3> clips;
    ClipTreeV2 clip_tree;
    std::map<AssetId, AssetEntryV1> assets;

    StoredDocumentV3();
    StoredDocumentV3(const StoredDocumentV3&);
    StoredDocumentV3(StoredDocumentV3&&) noexcept;
    StoredDocumentV3& operator=(const StoredDocumentV3&);
    StoredDocumentV3& operator=(StoredDocumentV3&&) noexcept;
    ~StoredDocumentV3();

    friend bool operator==(const StoredDocumentV3&, const StoredDocumentV3&);
};
struct StoredDocumentV4
{
    DocumentMetaV2 meta;
    std::map<ClipId, ClipV4> clips;
    ClipTreeV2 clip_tree;
    std::map<AssetId, AssetEntryV1> assets;

    StoredDocumentV4();
    StoredDocumentV4(const StoredDocumentV4&);
    StoredDocumentV4(StoredDocumentV4&&) noexcept;
    StoredDocumentV4& operator=(const StoredDocumentV4&);
    StoredDocumentV4& operator=(StoredDocumentV4&&) noexcept;
    ~StoredDocumentV4();

    friend bool operator==(const StoredDocumentV4&, const StoredDocumentV4&);
};
struct StoredDocumentV5
{
    DocumentMetaV2 meta;
    std::map<ClipId, ClipV5> clips;
    ClipTreeV2 clip_tree;
    std::map<AssetId, AssetEntryV1> assets;

    StoredDocumentV5();
    StoredDocumentV5(const StoredDocumentV5&);
    StoredDocumentV5(StoredDocumentV5&&) noexcept;
    StoredDocumentV5& operator=(const StoredDocumentV5&);
    StoredDocumentV5& operator=(StoredDocumentV5&&) noexcept;
    ~StoredDocumentV5();

    friend bool operator==(const StoredDocumentV5&, const StoredDocumentV5&);
};
struct StoredDocumentV6
{
    DocumentMetaV2 meta;
    std::map<ClipId, ClipV6> clips;
    ClipTreeV2 clip_tree;
    std::map<AssetId, AssetEntryV1> assets;

    StoredDocumentV6();
    StoredDocumentV6(const StoredDocumentV6&);
    StoredDocumentV6(StoredDocumentV6&&) noexcept;
    StoredDocumentV6& operator=(const StoredDocumentV6&);
    StoredDocumentV6& operator=(StoredDocumentV6&&) noexcept;
    ~StoredDocumentV6();

    friend bool operator==(const StoredDocumentV6&, const StoredDocumentV6&);
};
struct StoredDocumentV7
{
    DocumentMetaV2 meta;
    std::map<ClipId, ClipV6> clips;
    ClipTreeV7 clip_tree;
    std::map<AssetId, AssetEntryV1> assets;

    StoredDocumentV7();
    StoredDocumentV7(const StoredDocumentV7&);
    StoredDocumentV7(StoredDocumentV7&&) noexcept;
    StoredDocumentV7& operator=(const StoredDocumentV7&);
    StoredDocumentV7& operator=(StoredDocumentV7&&) noexcept;
    ~StoredDocumentV7();

    friend bool operator==(const StoredDocumentV7&, const StoredDocumentV7&);
};
struct StoredDocumentV8
{
    DocumentMetaV2 meta;
    std::map<ClipId, ClipV8> clips;
    ClipTreeV7 clip_tree;
    std::map<AssetId, AssetEntryV1> assets;

    StoredDocumentV8();
    StoredDocumentV8(const StoredDocumentV8&);
    StoredDocumentV8(StoredDocumentV8&&) noexcept;
    StoredDocumentV8& operator=(const StoredDocumentV8&);
    StoredDocumentV8& operator=(StoredDocumentV8&&) noexcept;
    ~StoredDocumentV8();

    friend bool operator==(const StoredDocumentV8&, const StoredDocumentV8&);
};
struct StoredDocumentV9
{
    DocumentMetaV2 meta;
    std::map<ClipId, ClipV9> clips;
    ClipTreeV7 clip_tree;
    std::map<AssetId, AssetEntryV9> assets;

    StoredDocumentV9();
    StoredDocumentV9(const StoredDocumentV9&);
    StoredDocumentV9(StoredDocumentV9&&) noexcept;
    StoredDocumentV9& operator=(const StoredDocumentV9&);
    StoredDocumentV9& operator=(StoredDocumentV9&&) noexcept;
    ~StoredDocumentV9();

    friend bool operator==(const StoredDocumentV9&, const StoredDocumentV9&);
};
struct StoredDocumentV10
{
    DocumentMetaV2 meta;
    std::map<ClipId, ClipV10> clips;
    ClipTreeV7 clip_tree;
    std::map<AssetId, AssetEntryV9> assets;

    StoredDocumentV10();
    StoredDocumentV10(const StoredDocumentV10&);
    StoredDocumentV10(StoredDocumentV10&&) noexcept;
    StoredDocumentV10& operator=(const StoredDocumentV10&);
    StoredDocumentV10& operator=(StoredDocumentV10&&) noexcept;
    ~StoredDocumentV10();

    friend bool operator==(const StoredDocumentV10&, const StoredDocumentV10&);
};
struct StoredDocumentV11
{
    DocumentMetaV11 meta;
    std::map<ClipId, ClipV11> clips;
    ClipTreeV7 clip_tree;
    std::map<AssetId, AssetEntryV9> assets;

    StoredDocumentV11();
    StoredDocumentV11(const StoredDocumentV11&);
    StoredDocumentV11(StoredDocumentV11&&) noexcept;
    StoredDocumentV11& operator=(const StoredDocumentV11&);
    StoredDocumentV11& operator=(StoredDocumentV11&&) noexcept;
    ~StoredDocumentV11();

    friend bool operator==(const StoredDocumentV11&, const StoredDocumentV11&);
};
struct StoredDocumentV12
{
    DocumentMetaV11 meta;
    std::map<ClipId, ClipV12> clips;
    ClipTreeV7 clip_tree;
    std::map<AssetId, AssetEntryV9> assets;

    StoredDocumentV12();
    StoredDocumentV12(const StoredDocumentV12&);
    StoredDocumentV12(StoredDocumentV12&&) noexcept;
    StoredDocumentV12& operator=(const StoredDocumentV12&);
    StoredDocumentV12& operator=(StoredDocumentV12&&) noexcept;
    ~StoredDocumentV12();

    friend bool operator==(const StoredDocumentV12&, const StoredDocumentV12&);
};
struct StoredDocumentV13
{
    DocumentMetaV13 meta;
    std::map<ClipId, ClipV13> clips;
    ClipTreeV7 clip_tree;
    std::map<AssetId, AssetEntryV9> assets;

    StoredDocumentV13();
    StoredDocumentV13(const StoredDocumentV13&);
    StoredDocumentV13(StoredDocumentV13&&) noexcept;
    StoredDocumentV13& operator=(const StoredDocumentV13&);
    StoredDocumentV13& operator=(StoredDocumentV13&&) noexcept;
    ~StoredDocumentV13();

    friend bool operator==(const StoredDocumentV13&, const StoredDocumentV13&);
};
struct StoredDocumentV14
{
    DocumentMetaV13 meta;
    std::map<ClipId, ClipV14> clips;
    ClipTreeV7 clip_tree;
    std::map<AssetId, AssetEntryV9> assets;

    StoredDocumentV14();
    StoredDocumentV14(const StoredDocumentV14&);
    StoredDocumentV14(StoredDocumentV14&&) noexcept;
    StoredDocumentV14& operator=(const StoredDocumentV14&);
    StoredDocumentV14& operator=(StoredDocumentV14&&) noexcept;
    ~StoredDocumentV14();

    friend bool operator==(const StoredDocumentV14&, const StoredDocumentV14&);
};

// One alternative per stored format version, in version order; version 1 holds its whole document. Its
// constructors, copies and comparison are compiled once in stored_document.cpp rather than wherever a
// document is handed on.
struct StoredDocument
    : std::variant<DocumentV1, StoredDocumentV2, StoredDocumentV3, StoredDocumentV4, StoredDocumentV5,
                   StoredDocumentV6, StoredDocumentV7, StoredDocumentV8, StoredDocumentV9, StoredDocumentV10,
                   StoredDocumentV11, StoredDocumentV12, StoredDocumentV13, StoredDocumentV14>
{
    StoredDocument(DocumentV1 document);
    StoredDocument(StoredDocumentV2 document);
    StoredDocument(StoredDocumentV3 document);
    StoredDocument(StoredDocumentV4 document);
    StoredDocument(StoredDocumentV5 document);
    StoredDocument(StoredDocumentV6 document);
    StoredDocument(StoredDocumentV7 document);
    StoredDocument(StoredDocumentV8 document);
    StoredDocument(StoredDocumentV9 document);
    StoredDocument(StoredDocumentV10 document);
    StoredDocument(StoredDocumentV11 document);
    StoredDocument(StoredDocumentV12 document);
    StoredDocument(StoredDocumentV13 document);
    StoredDocument(StoredDocumentV14 document);
    StoredDocument(const StoredDocument&);
    StoredDocument(StoredDocument&&) noexcept;
    StoredDocument& operator=(const StoredDocument&);
    StoredDocument& operator=(StoredDocument&&) noexcept;
    ~StoredDocument();

    friend bool operator==(const StoredDocument&, const StoredDocument&);
};

} // namespace corvane::document::storage::records
