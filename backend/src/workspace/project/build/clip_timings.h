#pragma once
// A build's timing results as the front end learns them: each clip with its timing number or why it has
// none, the timing records with their tempi renumbered compactly, and each unknown value with the finding
// that explains it. The document is validated only when something is unknown. State thread, inside the
// project's rebuild; reads the document and the build, writes only its result.

#include "backend/src/protocol/answer/timing_views.h"
#include "corvane/src/document/diagnostic.h"
#include "corvane/src/document/document_issue.h"
#include "corvane/src/document/uuid_id.h"

#include <functional>
#include <optional>
#include <vector>

namespace corvane::document
{
struct Document;
}
namespace corvane::build
{
struct Build;
}

namespace backend::workspace::project::build
{

// How the mapping validates a document when it must; the project's is the validation without asset scans.
using ValidateDocument =
    std::function<std::vector<corvane::document::Diagnostic>(const corvane::document::Document&)>;

// Never fails; logs an error line for each unknown value no finding explains.
protocol::answer::ClipTimingsView map_document(const corvane::document::Document& document,
                                               const corvane::build::Build& build);
// The same with the validation given (tests count its calls).
protocol::answer::ClipTimingsView map_document(const corvane::document::Document& document,
                                               const corvane::build::Build& build,
                                               const ValidateDocument& validate);

// A copy of the first error listed under `clip` that explains `reason`; none, and the error line logged,
// when none does.
std::optional<corvane::document::Diagnostic>
explain_unknown_timing(const corvane::document::DiagnosticIndex& issues_by_clip,
                       const corvane::document::ClipId& clip, const corvane::document::DocumentIssue& reason);

} // namespace backend::workspace::project::build
