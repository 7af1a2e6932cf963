#pragma once
// Opening a project folder of any format version: "document.json" and its version first, then the reader of
// that version, into the stored document of that version. Nothing is converted here. The caller's thread; no
// state.

#include "corvane/src/document/storage/bundle_files.h"
#include "corvane/src/document/storage/errors.h"

namespace corvane::document::storage
{

namespace records
{
struct StoredDocument;
} // namespace records

// The first failure, returned as the step that met it gave it; a version-1 clip tree that fails its check is
// BrokenClipTree. A folder newer than the current version is refused before its header is read.
base::Result<records::StoredDocument, DocumentLoadError> read_bundle(const BundleFileReader& reader);

} // namespace corvane::document::storage
