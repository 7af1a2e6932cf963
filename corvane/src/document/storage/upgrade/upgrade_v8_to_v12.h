#pragma once
// The upgrade steps from version 8 to version 12: the asset checks, devices and modulation depths of version
// 9, notes fitted to their range in version 10, the document id and context values of version 11, loop modes
// and choice weights of version 12. Each takes a document by value and moves its records on. The caller's
// thread; no state.

#include "base/src/result.h"
#include "corvane/src/document/storage/errors.h"
#include "corvane/src/document/storage/upgrade/id_source.h"

#include <string_view>

namespace corvane::document::storage::records
{
struct StoredDocumentV8;
struct StoredDocumentV9;
struct StoredDocumentV10;
struct StoredDocumentV11;
struct StoredDocumentV12;
} // namespace corvane::document::storage::records

namespace corvane::document::storage::upgrade
{

// Logged at warning level with the fields "clip", "channel", "step" and "stored" (the depth as read): the
// delay's stored time leaves the depth in octaves without a finite value, which would reach the engine.
inline constexpr std::string_view reset_delay_depth =
    "Reset a delay modulation depth with no finite value in octaves";
// Logged at info level with the fields "clip", "dropped" and "shortened".
inline constexpr std::string_view fitted_notes_to_range =
    "fitted a notes clip's notes to the range they played in";

// Refuses the first asset, in id order, whose audio facts version 9 cannot hold; otherwise converts devices
// and their modulation depths and goes on through the steps to version 12, which draw ids from `ids`.
base::Result<records::StoredDocumentV12, DocumentLoadError>
upgrade_v8_to_v9(records::StoredDocumentV8 document, IdSource& ids);

// Notes cores keep the notes their range played, placed from the body start, with a body length.
records::StoredDocumentV10 upgrade_v9_to_v10(records::StoredDocumentV9 document);

// The document gets an id drawn from `ids` before anything else and an empty description; instances get
// empty context values.
records::StoredDocumentV11 upgrade_v10_to_v11(records::StoredDocumentV10 document, IdSource& ids);

// Loops play forever; each option of a random choice gets the weight 1.
records::StoredDocumentV12 upgrade_v11_to_v12(records::StoredDocumentV11 document);

} // namespace corvane::document::storage::upgrade
