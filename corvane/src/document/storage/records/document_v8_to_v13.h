/*
 * Six structs of the same four-member shape, each with its own clip record, so a step between
 * neighbours always has clips to convert. The other slots change rarely: assets between 8 and 9,
 * the header between 10 and 11 and again between 12 and 13, the tree not at all. Members whose
 * type stays the same can be moved across unchanged.
 */
#pragma once
// A project as stored in versions 8 to 13: the header of "document.json", the clips read from their files,
// the clip tree and the asset registry. Owns everything in it; moved from the reader on to the upgrade. Their
// copies and comparisons are compiled once, in stored_document_v8_to_v13.cpp.

#include "corvane/src/document/storage/records/assets.h"
#include "corvane/src/document/storage/records/assets_v1.h"
#include "corvane/src/document/storage/records/clip_v8_to_v13.h"
#include "corvane/src/document/storage/records/document_meta.h"
#include "corvane/src/document/storage/records/tree.h"

#include <map>

namespace corvane::document::storage::records
{

// The last version here on AssetEntryV1, which is why both asset headers are included.
struct StoredDocumentV8
{
    DocumentMetaV2 meta;
    std::map<ClipId, ClipV8> clips;
    ClipTreeV7 clip_tree;
    std::map<AssetId, AssetEntryV1> assets;

    StoredDocumentV8();
    StoredDocumentV8(const StoredDocumentV8&);
    // The move is declared noexcept whatever the members do: an exception escaping a member's move
    // would end in std::terminate rather than reach the caller.
    StoredDocumentV8(StoredDocumentV8&&) noexcept;
    StoredDocumentV8& operator=(const StoredDocumentV8&);
    StoredDocumentV8& operator=(StoredDocumentV8&&) noexcept;
    ~StoredDocumentV8();

    friend bool operator==(const StoredDocumentV8&, const StoredDocumentV8&);
};
// Both maps change type from version 8, so clips and assets need converting here while header and
// tree carry over.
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
// Differs from version 9 in the clip record alone.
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
// Takes a new header type along with new clips; assets and tree keep the types of version 10.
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
// Differs from version 11 in the clip record alone.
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
// Header, tree and asset types already equal those of StoredDocumentV14, which leaves only the
// clips to convert on the last step.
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

} // namespace corvane::document::storage::records
