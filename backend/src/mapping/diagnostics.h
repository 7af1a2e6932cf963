#pragma once
// The project's findings as the front end sees them: the one place both the diagnostics query and the
// "diagnostics_changed" event take them from. State thread.

#include "corvane/src/document/diagnostic.h"

#include <vector>

namespace corvane::document
{
struct Document;
}
namespace corvane::document::asset_scans
{
class AssetScans;
}

namespace backend::mapping
{

// The validation of the document with the project's asset scans, in validation order; the answer track
// writes each finding as the model holds it.
std::vector<corvane::document::Diagnostic>
diagnostics_of(const corvane::document::Document& document,
               const corvane::document::asset_scans::AssetScans& scans);

} // namespace backend::mapping
