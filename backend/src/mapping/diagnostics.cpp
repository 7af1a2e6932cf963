// The project's findings.

#include "backend/src/mapping/diagnostics.h"

#include "corvane/src/document/document.h"

namespace backend::mapping
{

std::vector<corvane::document::Diagnostic>
diagnostics_of(const corvane::document::Document& document,
               const corvane::document::asset_scans::AssetScans& scans)
{
    // Passed by address from a reference, so the validation gets the project's scans on each call
    // from here.
    return document.validate(&scans);
}

} // namespace backend::mapping
