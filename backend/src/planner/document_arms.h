#pragma once
// The plans of the mutations that change the document as a whole: its name, authors, description, sample
// rate and context values, its asset registry, new clips and the folders of the clip tree. Each is one
// document edit, which brings its own undo label. Reads the document; a reload also reads the asset's file.
// State thread.

#include "backend/src/planner/plan_inputs.h"
#include "backend/src/protocol/project_mutation/document_mutations.h"
#include "backend/src/protocol/project_mutation/project_mutations.h"
#include "backend/src/workspace/project/assets/asset_probe.h"
#include "backend/src/workspace/project/mutation_error.h"
#include "backend/src/workspace/project/planned_edit.h"
#include "base/src/result.h"
#include "corvane/src/document/asset/asset_registry.h"

#include <functional>
#include <string>

namespace backend::planner
{

namespace pm = protocol::project_mutation;
using workspace::project::MutationError;
using workspace::project::PlannedEdit;
using workspace::project::assets::asset_io_failure;
using workspace::project::assets::AudioProbe;
using workspace::project::assets::probe_with_platform_decoder;

using PlanResult = base::Result<PlannedEdit, MutationError>;

// The entry the import step prepared for the id; the path is not read again. An import planned without its
// prepared entry is a broken invariant.
PlanResult plan(pm::ImportAsset mutation, const PlanInputs& inputs);

// ProjectNotSaved, then UnknownAsset; the file under the project's "assets" folder is hashed (ReloadAssetIo
// on a failure). The same hash plans the entry unchanged, which the applier records as nothing. Otherwise the
// file is probed (ReadAudioFile), checked against the frame range (AudioBeyondFrameRange) and measured
// (ReloadAssetIo), and the entry keeps its path, name and import time with the new hash, facts and size.
PlanResult plan(pm::ReloadAsset mutation, const PlanInputs& inputs,
                const AudioProbe& probe = probe_with_platform_decoder);

// The model's new clip of the requested kind in the colour the settings give that kind (a palette index past
// 15 is 0); a new choice is random with a drawn seed, a new timeline's first lane has a drawn id. An audio
// clip on an asset the registry lacks is refused with UnknownAsset.
PlanResult plan(pm::DocumentInsertNewClip mutation, const PlanInputs& inputs);

// Folder names, the document's name and description are trimmed; blank authors are dropped.
PlanResult plan(pm::DocumentInsertFolder mutation, const PlanInputs& inputs);
PlanResult plan(pm::DocumentRenameFolder mutation, const PlanInputs& inputs);
PlanResult plan(pm::DocumentSetName mutation, const PlanInputs& inputs);
PlanResult plan(pm::DocumentSetAuthors mutation, const PlanInputs& inputs);
PlanResult plan(pm::DocumentSetDescription mutation, const PlanInputs& inputs);
// In frames per second.
PlanResult plan(pm::DocumentSetSampleRate mutation, const PlanInputs& inputs);
// Passed on as sent: the applier judges the tempo.
PlanResult plan(pm::DocumentSetContextValue mutation, const PlanInputs& inputs);

} // namespace backend::planner
