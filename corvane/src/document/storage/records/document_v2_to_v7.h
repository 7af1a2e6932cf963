/*
 * Six structs of one shape, a header, clips by id, a tree and assets by id, which differ only in
 * the record types filling those slots. From 2 to 6 only the clip record changes; 7 keeps the clip
 * record of 6 and changes the tree instead. Header and asset records are the same types
 * throughout. The structs share no base and declare no conversions, so a step from one to the next
 * must carry over all four members itself.
 */
#pragma once
// A project as stored in versions 2 to 7: the header of "document.json", the clips read from their files,
// the clip tree and the asset registry. Versions 2 to 6 keep the flat tree as read. Owns everything in it;
// moved from the reader on to the upgrade. Their copies and comparisons are compiled once, in
// stored_document_v2_to_v7.cpp.

#include "corvane/src/document/storage/records/assets_v1.h"
#include "corvane/src/document/storage/records/clip_v2_to_v6.h"
#include "corvane/src/document/storage/records/document_meta.h"
#include "corvane/src/document/storage/records/flat_tree.h"
#include "corvane/src/document/storage/records/tree.h"

#include <map>

namespace corvane::document::storage::records
{

// The suffix of a member's type need not match the document's version: this one already pairs
// ClipV2 with AssetEntryV1.
struct StoredDocumentV2
{
    DocumentMetaV2 meta;
    // An id occurs at most once, and iteration follows the ordering of ClipId, not the order of
    // reading.
    std::map<ClipId, ClipV2> clips;
    ClipTreeV2 clip_tree;
    std::map<AssetId, AssetEntryV1> assets;

    // Declaring constructors makes the struct a non-aggregate, so it can't be brace-filled member
    // by member; default-construct it, then assign the members.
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
    // The tree may still list missing rows or reach one twice, so code that takes this struct
    // can't assume a sound tree.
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
// Its clip map has the same type as version 7's, so that member can be moved across without
// converting a clip.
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
// The only struct here without a flat tree; coming from version 6, the tree is the one member
// whose type changes.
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

} // namespace corvane::document::storage::records
