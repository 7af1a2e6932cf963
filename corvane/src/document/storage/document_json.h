#pragma once
// "document.json": read whole into a value tree, its format version decided before anything else, and the
// header of each version read from the tree's "document" member. The caller's thread; no state.

#include "base/src/json/value.h"
#include "corvane/src/document/storage/bundle_files.h"
#include "corvane/src/document/storage/errors.h"

#include <cstdint>
#include <map>

namespace corvane::document::storage
{

namespace records
{
struct DocumentV1;
struct DocumentMetaV2;
struct DocumentMetaV11;
struct DocumentMetaV13;
struct InputValueV8;
enum class ContextKindV11 : std::uint8_t;
} // namespace records

struct DocumentJson
{
    // 1 to the current version.
    std::uint32_t version = 0;
    // The whole file, for the header reader of that version; the caller drops it once the header is read.
    base::json::Value value;
};

// Open, then one JSON value followed only by whitespace (Deserialize otherwise), then its version: an
// unsigned integer member "version" of the top object, written without sign, fraction or exponent, from 1
// below 2^32 (NoVersion otherwise), and not newer than the current version (NewerVersion), whatever else
// the file holds.
base::Result<DocumentJson, DocumentLoadError> read_document_json(const BundleFileReader& reader);

// The whole version-1 document from the "document" member of the parsed "document.json", an absent member
// read as null; any refusal, however deep, is Deserialize for "document.json".
base::Result<records::DocumentV1, DocumentLoadError> read_document_v1(const base::json::Value& document_json);

// The header from the "document" member of the parsed "document.json", an absent member read as null;
// refusals are Deserialize for "document.json".
base::Result<records::DocumentMetaV2, DocumentLoadError>
read_document_meta_v2(const base::json::Value& document_json);
base::Result<records::DocumentMetaV11, DocumentLoadError>
read_document_meta_v11(const base::json::Value& document_json);
base::Result<records::DocumentMetaV13, DocumentLoadError>
read_document_meta_v13(const base::json::Value& document_json);

// The context values of a version-13 or later header, from their parsed value.
base::Result<std::map<records::ContextKindV11, records::InputValueV8>>
read_context_values_v13(const base::json::Value& value);

} // namespace corvane::document::storage
