#pragma once
// One bundle file read whole as one record of type T: for the sources that define the per-file readers, so
// that each record's reader is expanded where its codec is known. The caller's thread; no state.

#include "base/src/json/io.h"
#include "corvane/src/document/storage/bundle_files.h"

#include <string_view>

namespace corvane::document::storage
{

// Open, or Deserialize naming the file with the JSON reader's error (one value, then only whitespace).
template <class T>
base::Result<T, DocumentLoadError> read_record_file(const BundleFileReader& reader, std::string_view name)
{
    auto text = read_bundle_file(reader, name);
    if (!text)
        return base::fail(std::move(text).error());
    auto record = base::json::read_text<T>(*text);
    if (!record)
        return base::fail(
            DocumentLoadError{DocumentLoadError::Deserialize{std::string(name), std::move(record).error()}});
    return std::move(*record);
}

} // namespace corvane::document::storage
