#pragma once
// The step from a version-7 document to version 8: each clip's patch split into inputs and modulators,
// sources and bases named as inputs or modulators, stored values typed, choices given their selection mode,
// channels given a layout and the synthesiser's numeric picks turned into named options (each correction
// logged). A clip whose connections modulate an input's setting, or whose mixer carries modulator values, is
// refused. The caller's thread; no state.

#include "base/src/result.h"
#include "corvane/src/document/storage/errors.h"

#include <string_view>

namespace corvane::document::storage::records
{
struct StoredDocumentV7;
struct StoredDocumentV8;
} // namespace corvane::document::storage::records

namespace corvane::document::storage::upgrade
{

// Logged at a warning with the fields "clip", "channel", "step", "param" and "stored".
inline constexpr std::string_view corrected_subtractive_pick =
    "Subtractive pick was not a whole index in range; upgraded to the option it played";

// The clips are converted in ascending id order and the first refused clip's error is returned; the header,
// the clip tree and the assets are moved over unchanged.
base::Result<records::StoredDocumentV8, DocumentLoadError>
upgrade_v7_to_v8(records::StoredDocumentV7 document);

} // namespace corvane::document::storage::upgrade
