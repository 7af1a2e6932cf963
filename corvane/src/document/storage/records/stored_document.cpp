// The stored document's constructors, copies and comparison, compiled here once rather than in every file
// that hands a document on. Any thread.

#include "corvane/src/document/storage/records/document.h"

#include <utility>

namespace corvane::document::storage::records
{

// Builds, copies, moves and compares the variant that holds a stored document of one version. Each
// constructor takes its document by value and moves it into the alternative of that exact type, so
// a caller handing over a temporary or a moved object copies nothing, while a named object is
// copied once. The version is thus fixed by the argument's type, and nothing here converts one
// version to another.
StoredDocument::StoredDocument(DocumentV1 document)
    : variant(std::in_place_type<DocumentV1>, std::move(document))
{
}
// Naming the alternative leaves no choice to the variant's converting constructor, and stops
// compiling if the type is missing from the variant or listed twice.
StoredDocument::StoredDocument(StoredDocumentV2 document)
    : variant(std::in_place_type<StoredDocumentV2>, std::move(document))
{
}
StoredDocument::StoredDocument(StoredDocumentV3 document)
    : variant(std::in_place_type<StoredDocumentV3>, std::move(document))
{
}
StoredDocument::StoredDocument(StoredDocumentV4 document)
    : variant(std::in_place_type<StoredDocumentV4>, std::move(document))
{
}
StoredDocument::StoredDocument(StoredDocumentV5 document)
    : variant(std::in_place_type<StoredDocumentV5>, std::move(document))
{
}
StoredDocument::StoredDocument(StoredDocumentV6 document)
    : variant(std::in_place_type<StoredDocumentV6>, std::move(document))
{
}
StoredDocument::StoredDocument(StoredDocumentV7 document)
    : variant(std::in_place_type<StoredDocumentV7>, std::move(document))
{
}
StoredDocument::StoredDocument(StoredDocumentV8 document)
    : variant(std::in_place_type<StoredDocumentV8>, std::move(document))
{
}
StoredDocument::StoredDocument(StoredDocumentV9 document)
    : variant(std::in_place_type<StoredDocumentV9>, std::move(document))
{
}
StoredDocument::StoredDocument(StoredDocumentV10 document)
    : variant(std::in_place_type<StoredDocumentV10>, std::move(document))
{
}
StoredDocument::StoredDocument(StoredDocumentV11 document)
    : variant(std::in_place_type<StoredDocumentV11>, std::move(document))
{
}
StoredDocument::StoredDocument(StoredDocumentV12 document)
    : variant(std::in_place_type<StoredDocumentV12>, std::move(document))
{
}
StoredDocument::StoredDocument(StoredDocumentV13 document)
    : variant(std::in_place_type<StoredDocumentV13>, std::move(document))
{
}
StoredDocument::StoredDocument(StoredDocumentV14 document)
    : variant(std::in_place_type<StoredDocumentV14>, std::move(document))
{
}

StoredDocument::StoredDocument(const StoredDocument&) = default;
// The source keeps its version's alternative with moved-from contents; it does not become empty.
// Being noexcept lets std::vector move documents instead of copying them when it grows.
StoredDocument::StoredDocument(StoredDocument&&) noexcept = default;
StoredDocument& StoredDocument::operator=(const StoredDocument&) = default;
StoredDocument& StoredDocument::operator=(StoredDocument&&) noexcept = default;
// A declared destructor or copy suppresses the implicit moves, so the move members above must stay
// declared, or moving a document would silently copy it.
StoredDocument::~StoredDocument() = default;

// The casts pick the base variant's comparison; without them == would choose this function again
// and recurse without end. Documents of different versions are unequal even if their contents
// match, and those of one version compare by that version's own ==.
bool operator==(const StoredDocument& a, const StoredDocument& b)
{
    return static_cast<const StoredDocument::variant&>(a) == static_cast<const StoredDocument::variant&>(b);
}

} // namespace corvane::document::storage::records
