#pragma once
// The document headers of the older formats: name, authors and sample rate (versions 2 to 10), with the
// document's id and description (versions 11 and 12). Read from the parsed "document.json". Plain values,
// any thread.

#include "base/src/json/record.h"
#include "base/src/uuid.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::document::storage::records
{

struct DocumentMetaV2
{
    std::string name;
    std::vector<std::string> authors;
    std::uint32_t sample_rate = 0;

    friend bool operator==(const DocumentMetaV2&, const DocumentMetaV2&) = default;
};
constexpr auto json_record(std::type_identity<DocumentMetaV2>)
{
    using base::json::field;
    return base::json::record<DocumentMetaV2>("DocumentMetaV2", field<&DocumentMetaV2::name>("name"),
                                              field<&DocumentMetaV2::authors>("authors"),
                                              field<&DocumentMetaV2::sample_rate>("sample_rate"));
}

struct DocumentMetaV11
{
    base::Uuid id;
    std::string name;
    std::vector<std::string> authors;
    std::string description;
    std::uint32_t sample_rate = 0;

    friend bool operator==(const DocumentMetaV11&, const DocumentMetaV11&) = default;
};
constexpr auto json_record(std::type_identity<DocumentMetaV11>)
{
    using base::json::field;
    return base::json::record<DocumentMetaV11>(
        "DocumentMetaV11", field<&DocumentMetaV11::id>("id"), field<&DocumentMetaV11::name>("name"),
        field<&DocumentMetaV11::authors>("authors"), field<&DocumentMetaV11::description>("description"),
        field<&DocumentMetaV11::sample_rate>("sample_rate"));
}

} // namespace corvane::document::storage::records
