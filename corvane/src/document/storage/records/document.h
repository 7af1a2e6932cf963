#pragma once
// A project as stored, of any format version: the documents of every version, and the one alternative per
// version that the reader hands on to the upgrade. A file that handles only some versions includes the
// header of those (document_v1.h, document_v2_to_v7.h, document_v8_to_v13.h, document_v14.h) instead.

#include "corvane/src/document/storage/records/document_v1.h"
#include "corvane/src/document/storage/records/document_v14.h"
#include "corvane/src/document/storage/records/document_v2_to_v7.h"
#include "corvane/src/document/storage/records/document_v8_to_v13.h"

#include <variant>

namespace corvane::document::storage::records
{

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
