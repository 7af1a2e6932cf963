#pragma once
// A project as stored in the current version: the header of "document.json", the clips read from their
// files, the clip tree and the asset registry. Owns everything in it; moved from the reader on to the
// upgrade, or collected from the live document for a save. Its copies and comparison are compiled once, in
// stored_document_v14.cpp.

#include "corvane/src/document/storage/records/assets.h"
#include "corvane/src/document/storage/records/clip.h"
#include "corvane/src/document/storage/records/document_meta.h"
#include "corvane/src/document/storage/records/tree.h"

#include <map>

namespace corvane::document::storage::records
{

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

} // namespace corvane::document::storage::records
