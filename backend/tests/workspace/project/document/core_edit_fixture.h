#pragma once
// What the tests of the core edits share: the fixture document with a timeline clip added, whose lanes place
// instances of the kick and lead clips that carry input and context values; and the reading of one clip
// edit's outcome through the document-level applier. Test thread.

#include "backend/src/workspace/project/document/clip_edit.h"
#include "backend/src/workspace/project/document/document_edit.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"
#include "corvane/src/document/clip/clip_instance.h"
#include "corvane/src/document/clip/core/timeline/beats.h"

#include <cstdint>
#include <optional>
#include <string>

namespace core_edit_fixture
{

namespace cd = corvane::document;
namespace edits = backend::workspace::project::document;

// The timeline clip "Arrangement", at the top level after the fixture's entries:
//   lane "Drums":  kick_a at beat 0, lead_a at beat 2, kick_b at beat 4
//   lane (none):   lead_b at beat 1
// Body length 16 beats.
namespace ids
{
inline const cd::ClipId arrangement = document_edit_fixture::ids::id<cd::ClipId>(0x51);
inline const cd::LaneId drums_lane = document_edit_fixture::ids::id<cd::LaneId>(0x52);
inline const cd::LaneId keys_lane = document_edit_fixture::ids::id<cd::LaneId>(0x53);
inline const cd::InstanceId kick_a = document_edit_fixture::ids::id<cd::InstanceId>(0x54);
inline const cd::InstanceId lead_a = document_edit_fixture::ids::id<cd::InstanceId>(0x55);
inline const cd::InstanceId kick_b = document_edit_fixture::ids::id<cd::InstanceId>(0x56);
inline const cd::InstanceId lead_b = document_edit_fixture::ids::id<cd::InstanceId>(0x57);
} // namespace ids

cd::clip::core::timeline::Beats beats(double count);

// An instance of the kick clip with its level and tempo set, or of the lead clip with its cutoff set.
cd::clip::ClipInstance kick_instance(float level, float tempo);
cd::clip::ClipInstance lead_instance(float cutoff);

// The edit fixture's document with the arrangement added.
cd::Document core_edit_document();

edits::EditOutcome apply_clip_edit(cd::Document& document, const cd::ClipId& clip, edits::ClipEdit edit);

// The clip change of an applied outcome; none, with a failure, for any other outcome.
std::optional<edits::ClipChange> clip_change_of(const edits::EditOutcome& outcome);
// The inverse clip edit of an applied outcome; none, with a failure, for any other outcome.
std::optional<edits::ClipEdit> inverse_of(const edits::EditOutcome& outcome);
// The refused clip edit and the refusal's text; none, with a failure, for any other outcome.
struct Refusal
{
    edits::ClipEdit edit;
    std::string text;
};
std::optional<Refusal> refusal_of(const edits::EditOutcome& outcome);

} // namespace core_edit_fixture
