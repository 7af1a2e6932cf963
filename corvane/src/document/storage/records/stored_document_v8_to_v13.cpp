// The copies and comparisons of the stored documents of versions 8 to 13, compiled here once. Any thread.

#include "corvane/src/document/storage/records/document_v8_to_v13.h"

namespace corvane::document::storage::records
{

// Holds the single definition of construction, copying, moving, destruction and equality for six
// record types, in the same order for each. Nothing converts one version to another here: each
// function works on its own type alone. The bodies follow the members declared in the class, so a
// member that cannot be copied, moved or compared stops the build at the matching line.
StoredDocumentV8::StoredDocumentV8() = default;
StoredDocumentV8::StoredDocumentV8(const StoredDocumentV8&) = default;
StoredDocumentV8::StoredDocumentV8(StoredDocumentV8&&) noexcept = default;
StoredDocumentV8& StoredDocumentV8::operator=(const StoredDocumentV8&) = default;
StoredDocumentV8& StoredDocumentV8::operator=(StoredDocumentV8&&) noexcept = default;
StoredDocumentV8::~StoredDocumentV8() = default;
bool operator==(const StoredDocumentV8&, const StoredDocumentV8&) = default;

StoredDocumentV9::StoredDocumentV9() = default;
StoredDocumentV9::StoredDocumentV9(const StoredDocumentV9&) = default;
StoredDocumentV9::StoredDocumentV9(StoredDocumentV9&&) noexcept = default;
StoredDocumentV9& StoredDocumentV9::operator=(const StoredDocumentV9&) = default;
// Replaces what the target held, member by member. Members with no cheaper move, such as numbers,
// are copied and keep their value in the source, so a moved-from document is not necessarily an
// empty one.
StoredDocumentV9& StoredDocumentV9::operator=(StoredDocumentV9&&) noexcept = default;
StoredDocumentV9::~StoredDocumentV9() = default;
bool operator==(const StoredDocumentV9&, const StoredDocumentV9&) = default;

StoredDocumentV10::StoredDocumentV10() = default;
StoredDocumentV10::StoredDocumentV10(const StoredDocumentV10&) = default;
StoredDocumentV10::StoredDocumentV10(StoredDocumentV10&&) noexcept = default;
StoredDocumentV10& StoredDocumentV10::operator=(const StoredDocumentV10&) = default;
StoredDocumentV10& StoredDocumentV10::operator=(StoredDocumentV10&&) noexcept = default;
StoredDocumentV10::~StoredDocumentV10() = default;
bool operator==(const StoredDocumentV10&, const StoredDocumentV10&) = default;

StoredDocumentV11::StoredDocumentV11() = default;
StoredDocumentV11::StoredDocumentV11(const StoredDocumentV11&) = default;
StoredDocumentV11::StoredDocumentV11(StoredDocumentV11&&) noexcept = default;
StoredDocumentV11& StoredDocumentV11::operator=(const StoredDocumentV11&) = default;
StoredDocumentV11& StoredDocumentV11::operator=(StoredDocumentV11&&) noexcept = default;
// A declared destructor stops the compiler from adding moves on its own, so the class must keep
// declaring both moves or an rvalue would be copied instead.
StoredDocumentV11::~StoredDocumentV11() = default;
bool operator==(const StoredDocumentV11&, const StoredDocumentV11&) = default;

StoredDocumentV12::StoredDocumentV12() = default;
StoredDocumentV12::StoredDocumentV12(const StoredDocumentV12&) = default;
StoredDocumentV12::StoredDocumentV12(StoredDocumentV12&&) noexcept = default;
StoredDocumentV12& StoredDocumentV12::operator=(const StoredDocumentV12&) = default;
StoredDocumentV12& StoredDocumentV12::operator=(StoredDocumentV12&&) noexcept = default;
StoredDocumentV12::~StoredDocumentV12() = default;
bool operator==(const StoredDocumentV12&, const StoredDocumentV12&) = default;

StoredDocumentV13::StoredDocumentV13() = default;
StoredDocumentV13::StoredDocumentV13(const StoredDocumentV13&) = default;
StoredDocumentV13::StoredDocumentV13(StoredDocumentV13&&) noexcept = default;
StoredDocumentV13& StoredDocumentV13::operator=(const StoredDocumentV13&) = default;
StoredDocumentV13& StoredDocumentV13::operator=(StoredDocumentV13&&) noexcept = default;
StoredDocumentV13::~StoredDocumentV13() = default;
// Members are compared in declaration order up to the first difference. A NaN in a member compared
// as a float makes even a document and its own copy unequal.
bool operator==(const StoredDocumentV13&, const StoredDocumentV13&) = default;

} // namespace corvane::document::storage::records
