// The copies and comparisons of the stored documents of versions 2 to 7, compiled here once. Any thread.

#include "corvane/src/document/storage/records/document_v2_to_v7.h"

namespace corvane::document::storage::records
{

// Gives six record types one shared definition of their default constructor, copies, moves,
// destructor and equality, so that sources using them link to these instead of generating their
// own. Each type has the same seven lines, and every body is generated from the members declared
// in the class, so a changed member needs no edit here.
StoredDocumentV2::StoredDocumentV2() = default;
StoredDocumentV2::StoredDocumentV2(const StoredDocumentV2&) = default;
StoredDocumentV2::StoredDocumentV2(StoredDocumentV2&&) noexcept = default;
// Assigns member by member in declaration order, so a copy that throws partway, as on a failed
// allocation, can leave the target part old and part new.
StoredDocumentV2& StoredDocumentV2::operator=(const StoredDocumentV2&) = default;
StoredDocumentV2& StoredDocumentV2::operator=(StoredDocumentV2&&) noexcept = default;
StoredDocumentV2::~StoredDocumentV2() = default;
bool operator==(const StoredDocumentV2&, const StoredDocumentV2&) = default;

StoredDocumentV3::StoredDocumentV3() = default;
StoredDocumentV3::StoredDocumentV3(const StoredDocumentV3&) = default;
StoredDocumentV3::StoredDocumentV3(StoredDocumentV3&&) noexcept = default;
StoredDocumentV3& StoredDocumentV3::operator=(const StoredDocumentV3&) = default;
StoredDocumentV3& StoredDocumentV3::operator=(StoredDocumentV3&&) noexcept = default;
StoredDocumentV3::~StoredDocumentV3() = default;
// Defaulting a comparison outside the class needs it declared there first, and each member must
// itself be comparable or this line does not compile.
bool operator==(const StoredDocumentV3&, const StoredDocumentV3&) = default;

StoredDocumentV4::StoredDocumentV4() = default;
StoredDocumentV4::StoredDocumentV4(const StoredDocumentV4&) = default;
StoredDocumentV4::StoredDocumentV4(StoredDocumentV4&&) noexcept = default;
StoredDocumentV4& StoredDocumentV4::operator=(const StoredDocumentV4&) = default;
StoredDocumentV4& StoredDocumentV4::operator=(StoredDocumentV4&&) noexcept = default;
StoredDocumentV4::~StoredDocumentV4() = default;
bool operator==(const StoredDocumentV4&, const StoredDocumentV4&) = default;

// Defaulted away from its first declaration, this counts as user-provided, so StoredDocumentV5{}
// does not zero a plain number that has no initializer in the class.
StoredDocumentV5::StoredDocumentV5() = default;
StoredDocumentV5::StoredDocumentV5(const StoredDocumentV5&) = default;
StoredDocumentV5::StoredDocumentV5(StoredDocumentV5&&) noexcept = default;
StoredDocumentV5& StoredDocumentV5::operator=(const StoredDocumentV5&) = default;
StoredDocumentV5& StoredDocumentV5::operator=(StoredDocumentV5&&) noexcept = default;
StoredDocumentV5::~StoredDocumentV5() = default;
bool operator==(const StoredDocumentV5&, const StoredDocumentV5&) = default;

StoredDocumentV6::StoredDocumentV6() = default;
StoredDocumentV6::StoredDocumentV6(const StoredDocumentV6&) = default;
StoredDocumentV6::StoredDocumentV6(StoredDocumentV6&&) noexcept = default;
StoredDocumentV6& StoredDocumentV6::operator=(const StoredDocumentV6&) = default;
StoredDocumentV6& StoredDocumentV6::operator=(StoredDocumentV6&&) noexcept = default;
StoredDocumentV6::~StoredDocumentV6() = default;
bool operator==(const StoredDocumentV6&, const StoredDocumentV6&) = default;

StoredDocumentV7::StoredDocumentV7() = default;
StoredDocumentV7::StoredDocumentV7(const StoredDocumentV7&) = default;
// The noexcept lets a std::vector move these documents when it grows, where it would otherwise
// copy them; a member whose move did throw would end the program.
StoredDocumentV7::StoredDocumentV7(StoredDocumentV7&&) noexcept = default;
StoredDocumentV7& StoredDocumentV7::operator=(const StoredDocumentV7&) = default;
StoredDocumentV7& StoredDocumentV7::operator=(StoredDocumentV7&&) noexcept = default;
StoredDocumentV7::~StoredDocumentV7() = default;
bool operator==(const StoredDocumentV7&, const StoredDocumentV7&) = default;

} // namespace corvane::document::storage::records
