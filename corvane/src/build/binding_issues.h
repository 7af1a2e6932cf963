#pragma once
// The binding issues of one clip, in an order that does not depend on hash maps: what leaves a clip out of
// the build before it compiles, and what the tempo clocks check. Build thread; reads the document only.

#include "corvane/src/document/document_issue.h"
#include "corvane/src/document/input_path.h"

#include <utility>
#include <vector>

namespace corvane::document
{
struct Document;
}
namespace corvane::document::clip
{
class Clip;
}

namespace corvane::build
{

using BindingIssue = std::pair<document::InputPath, document::DocumentIssue>;

// Three groups, each sorted by its records' natural order, then concatenated: sources whose kind does not
// fit their target (bases before modulations of the same target sort by the record's fields), mappings of
// the wrong shape for their target, stored values of the wrong kind.
std::vector<BindingIssue> clip_binding_issues(const document::clip::Clip& clip,
                                              const document::Document& document);

} // namespace corvane::build
