#pragma once
// What the tests of the core edits share: the fixture document with a timeline clip added, whose lanes place
// instances of the kick and lead clips that carry input and context values. The outcome readers are
// part_edit_checks.h's. Test thread.

#include "backend/tests/workspace/project/document/edit_fixture.h"
#include "backend/tests/workspace/project/document/part_edit_checks.h"
#include "corvane/src/document/clip/clip_instance.h"
#include "corvane/src/document/clip/core/timeline/beats.h"

#include <cstdint>

namespace core_edit_fixture
{

namespace cd = corvane::document;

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

// The child cores' clips of `child_core_document`.
inline const cd::ClipId verses = document_edit_fixture::ids::id<cd::ClipId>(0x60);
inline const cd::InstanceId verse_a = document_edit_fixture::ids::id<cd::InstanceId>(0x61);
inline const cd::InstanceId verse_b = document_edit_fixture::ids::id<cd::InstanceId>(0x62);
inline const cd::InstanceId verse_c = document_edit_fixture::ids::id<cd::InstanceId>(0x63);
inline const cd::ClipId repeat = document_edit_fixture::ids::id<cd::ClipId>(0x64);
inline const cd::InstanceId repeated = document_edit_fixture::ids::id<cd::InstanceId>(0x65);
inline const cd::ClipId idle = document_edit_fixture::ids::id<cd::ClipId>(0x66);
inline const cd::ClipId pick = document_edit_fixture::ids::id<cd::ClipId>(0x67);
inline const cd::InstanceId pick_a = document_edit_fixture::ids::id<cd::InstanceId>(0x68);
inline const cd::InstanceId pick_b = document_edit_fixture::ids::id<cd::InstanceId>(0x69);
inline const cd::InstanceId pick_c = document_edit_fixture::ids::id<cd::InstanceId>(0x6a);
inline const cd::ClipId dice = document_edit_fixture::ids::id<cd::ClipId>(0x6b);
inline const cd::InstanceId dice_a = document_edit_fixture::ids::id<cd::InstanceId>(0x6c);
inline const cd::InstanceId dice_b = document_edit_fixture::ids::id<cd::InstanceId>(0x6d);
inline const cd::InstanceId dice_c = document_edit_fixture::ids::id<cd::InstanceId>(0x6e);
} // namespace ids

cd::clip::core::timeline::Beats beats(double count);

// An instance of the kick clip with its level and tempo set, or of the lead clip with its cutoff set.
cd::clip::ClipInstance kick_instance(float level, float tempo);
cd::clip::ClipInstance lead_instance(float cutoff);

// The edit fixture's document with the arrangement added.
cd::Document core_edit_document();

// The core edit document with a clip of each child-playing core added at the top level:
//   "Verses"  sequence: verse_a (kick 0.25, tempo 90), verse_b (lead 0.125), verse_c (kick 0.5, tempo 140)
//   "Repeat"  loop counting: repeated (lead 0.875); "count" holds 4, "condition" false
//   "Idle"    loop forever without content
//   "Pick"    choice by selection: pick_a (kick), pick_b (lead), pick_c (lead); "selection" holds 2
//   "Dice"    random choice, seed 7: dice_a, dice_b, dice_c (kick, lead, kick) weighted 0.5, 2 and 1
// Each clip holds the default of every input it declares beside these values. The fixture's stack "Layers"
// plays kick_layer ("enabled:" true, its default) and lead_layer (false).
cd::Document child_core_document();

} // namespace core_edit_fixture
