/*
 * Gives each stored generation of the header its own plain struct, with a json_record beside it
 * that ties stored keys to members. The json_record overloads differ only in their
 * std::type_identity argument, which also lets argument-dependent lookup find them. Nothing here
 * converts one generation into another. The last one has its codec routed through OutOfLineCodec,
 * which document.cpp instantiates.
 */
#pragma once
// The document headers: name, authors and sample rate (versions 2 to 10), with the document's id and
// description (versions 11 and 12), and with the document's context values (versions 13 on). Read from the
// parsed "document.json". Plain values, any thread.

#include "base/src/json/record.h"
#include "base/src/uuid.h"
#include "corvane/src/document/storage/records/out_of_line.h"
#include "corvane/src/document/storage/records/values.h"

#include <cstdint>
#include <map>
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
    // The strings are the keys in stored files and don't depend on the member names: a member may
    // be renamed freely, but a changed string no longer matches existing files.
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

    // Defaulted, so a new member joins the comparison by itself; json_record has to be extended by
    // hand.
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

struct DocumentMetaV13
{
    base::Uuid id;
    std::string name;
    std::vector<std::string> authors;
    std::string description;
    std::uint32_t sample_rate = 0;
    // At most one value per context kind, held in key order, so equality does not depend on the
    // order of insertion.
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

// Has to be declared before anything uses this codec, as a specialisation after an implicit
// instantiation is ill-formed.
template <>
struct base::json::Codec<corvane::document::storage::records::DocumentMetaV13>
    : corvane::document::storage::records::OutOfLineCodec<
          corvane::document::storage::records::DocumentMetaV13>
{
};
// Stops each including file from instantiating the codec; linking then relies on the one explicit
// instantiation in document.cpp.
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::DocumentMetaV13>;
