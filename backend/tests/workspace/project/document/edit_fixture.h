#pragma once
// What the document edit tests share: a hand-built document with a record of every kind the edits reach
// (nested folders, an empty one, two assets, audio, notes and stack clips with mixers, sends, devices,
// inputs, modulators, instances with their values, modulations, bases and channel routes), every file text of
// its saved form, and an apply-then-undo run. Test thread.

#include "backend/src/workspace/project/document/document_edit.h"
#include "corvane/src/document/document.h"
#include "corvane/src/document/input_path.h"
#include "corvane/tests/build/support/document_fixture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace document_edit_fixture
{

namespace cd = corvane::document;
namespace edits = backend::workspace::project::document;

// The records of the fixture document. The tree reads:
//   Drums/            folder
//     Kicks/          folder
//       Kick          audio clip on the kick asset
//     Layers          stack clip playing Kick and Lead
//   Lead              notes clip
//   Sketches/         empty folder
namespace ids
{
template <class Id> Id id(std::uint64_t n)
{
    return corvane_test::id_with<Id>(0xed, n);
}

inline const cd::FolderId drums = id<cd::FolderId>(0x01);
inline const cd::FolderId kicks = id<cd::FolderId>(0x02);
inline const cd::FolderId sketches = id<cd::FolderId>(0x03);
inline const cd::AssetId kick_asset = id<cd::AssetId>(0x11);
inline const cd::AssetId snare_asset = id<cd::AssetId>(0x12);

inline const cd::ClipId kick = id<cd::ClipId>(0x21);
inline const cd::ChannelId kick_out = id<cd::ChannelId>(0x22);
inline const cd::StepId kick_gain = id<cd::StepId>(0x23);
inline const cd::ClipInputId kick_level = id<cd::ClipInputId>(0x24);

inline const cd::ClipId lead = id<cd::ClipId>(0x31);
inline const cd::ChannelId lead_out = id<cd::ChannelId>(0x32);
inline const cd::StepId lead_synth = id<cd::StepId>(0x33);
inline const cd::StepId lead_filter = id<cd::StepId>(0x34);
inline const cd::StepId lead_gain = id<cd::StepId>(0x35);
inline const cd::ClipInputId lead_cutoff = id<cd::ClipInputId>(0x36);
inline const cd::ClipInputId lead_gate = id<cd::ClipInputId>(0x37);
inline const cd::ModulatorId lead_lfo = id<cd::ModulatorId>(0x38);

inline const cd::ClipId layers = id<cd::ClipId>(0x41);
inline const cd::InstanceId kick_layer = id<cd::InstanceId>(0x42);
inline const cd::InstanceId lead_layer = id<cd::InstanceId>(0x43);
inline const cd::ChannelId layers_main = id<cd::ChannelId>(0x44);
inline const cd::ChannelId layers_drums = id<cd::ChannelId>(0x45);
inline const cd::StepId layers_pan = id<cd::StepId>(0x46);
inline const cd::StepId layers_main_gain = id<cd::StepId>(0x47);
inline const cd::StepId layers_drums_gain = id<cd::StepId>(0x48);
inline const cd::StepId layers_send = id<cd::StepId>(0x49);
inline const cd::ClipInputId layers_mix = id<cd::ClipInputId>(0x4a);
inline const cd::ModulatorId layers_random = id<cd::ModulatorId>(0x4b);
} // namespace ids

// The targets the fixture wires: the lead's gain (modulated by its LFO, depth 0.25, then by its cutoff input,
// depth 0.5), the lead's "bpm" core input (based on the tempo context), the lead layer's cutoff (modulated by
// the stack's mix input, depth 1) and the kick layer's tempo (based on the tempo context).
cd::InputPath lead_gain_target();
cd::InputPath lead_bpm_target();
cd::InputPath lead_layer_cutoff_target();
cd::InputPath kick_layer_tempo_target();

cd::Document edit_document();

// Every file text of the document's saved form, each after a line naming its file; the writer's refusal text
// (and a failed test) when it refuses.
std::string stored_text(const cd::Document& document);

struct AppliedAndUndone
{
    // Each edit's outcome, front to back.
    std::vector<edits::EditOutcome> outcomes;
    // The outcome of each inverse, in the order they were applied: the last edit's first.
    std::vector<edits::EditOutcome> undo_outcomes;
};

// Applies the edits front to back, collects the inverses of those applied and applies them in reverse.
AppliedAndUndone apply_and_undo(cd::Document& document, std::vector<edits::DocumentEdit> edits);

} // namespace document_edit_fixture
