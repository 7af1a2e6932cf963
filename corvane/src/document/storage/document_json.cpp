// Reading "document.json": the value tree, the version rule and the headers. The caller's thread; no state.

#include "corvane/src/document/storage/document_json.h"

#include "base/src/json/io.h"
#include "corvane/src/document/storage/current_format.h"
#include "corvane/src/document/storage/records/document_meta.h"
#include "corvane/src/document/storage/records/document_v1.h"

#include <limits>

namespace corvane::document::storage
{

namespace
{

// The one name serves both to open the file and to fill the `file` field of the Deserialize errors
// built below, so a refusal names the file that was read.
constexpr std::string_view document_json_name = "document.json";

DocumentLoadError deserialize_error(base::Error error)
{
    return DocumentLoadError{
        DocumentLoadError::Deserialize{std::string(document_json_name), std::move(error)}};
}

// A missing "document" member arrives as null and is left to the record's reader to judge. That
// reader reports a plain error, which gains its file name here.
template <class T> base::Result<T, DocumentLoadError> read_header(const base::json::Value& document_json)
{
    auto header = base::json::read_tree<T>(document_json.member("document"), base::json::Flavour::document);
    if (!header)
        return base::fail(deserialize_error(std::move(header).error()));
    return std::move(*header);
}

} // namespace

// The steps run from general to specific: open, parse, then version. Text that doesn't parse is
// therefore Deserialize even when it claims a newer version.
base::Result<DocumentJson, DocumentLoadError> read_document_json(const BundleFileReader& reader)
{
    auto text = read_bundle_file(reader, document_json_name);
    if (!text)
        return base::fail(std::move(text).error());
    auto value = base::json::parse_value(*text);
    if (!value)
        return base::fail(deserialize_error(std::move(value).error()));
    // Absent, or a top value that is no object: null, no unsigned integer. A sign, a fraction or an
    // exponent makes another kind of number.
    const base::json::Value& version = value->member("version");
    // The kind is tested first, so the number is asked only of an unsigned integer. The upper
    // bound must come before the cast: 4294967310 is 2^32 + 14 and would narrow to 14, passing for
    // a current project.
    if (version.kind() != base::json::Value::Kind::unsigned_integer || version.as_unsigned() == 0 ||
        version.as_unsigned() > std::numeric_limits<std::uint32_t>::max())
        return base::fail(DocumentLoadError{DocumentLoadError::NoVersion{}});
    const auto found = static_cast<std::uint32_t>(version.as_unsigned());
    if (found > current_format_version)
        return base::fail(DocumentLoadError{DocumentLoadError::NewerVersion{found, current_format_version}});
    // `version` refers into the tree being moved out here, so the result takes the number already
    // copied to `found`.
    return DocumentJson{found, std::move(*value)};
}

base::Result<records::DocumentV1, DocumentLoadError> read_document_v1(const base::json::Value& document_json)
{
    return read_header<records::DocumentV1>(document_json);
}

base::Result<records::DocumentMetaV2, DocumentLoadError>
read_document_meta_v2(const base::json::Value& document_json)
{
    return read_header<records::DocumentMetaV2>(document_json);
}

base::Result<records::DocumentMetaV11, DocumentLoadError>
read_document_meta_v11(const base::json::Value& document_json)
{
    return read_header<records::DocumentMetaV11>(document_json);
}

base::Result<records::DocumentMetaV13, DocumentLoadError>
read_document_meta_v13(const base::json::Value& document_json)
{
    return read_header<records::DocumentMetaV13>(document_json);
}

// Unlike the header readers, this takes the context values themselves, not the whole file's tree.
// Its error carries no file name, so a caller that needs a DocumentLoadError has to wrap it.
base::Result<std::map<records::ContextKindV11, records::InputValueV8>>
read_context_values_v13(const base::json::Value& value)
{
    return base::json::read_tree<std::map<records::ContextKindV11, records::InputValueV8>>(
        value, base::json::Flavour::document);
}

} // namespace corvane::document::storage
