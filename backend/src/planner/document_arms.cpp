// The planning arms of the document's properties, assets, new clips and folders.

#include "backend/src/planner/document_arms.h"

#include "backend/src/planner/conversions.h"
#include "base/src/stop.h"
#include "corvane/src/document/asset/beyond_frame_range.h"
#include "corvane/src/document/asset/bundle_path.h"
#include "corvane/src/document/asset/content_hash.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/core/clip_core_kind.h"
#include "corvane/src/document/clip/new_clip.h"
#include "corvane/src/document/storage/errors.h"
#include "corvane/src/document/whitespace.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace backend::planner
{

namespace
{

namespace edits = workspace::project::document;
using cd::clip::NewClipArgs;
using edits::DocumentEdit;

// Wraps a document edit as a plan of one without running the clip-edit check; what an arm below
// has to refuse, it tests itself before calling this.
PlanResult planned_one(DocumentEdit::Value edit)
{
    return PlannedEdit{PlannedEdit::One{DocumentEdit{std::move(edit)}}};
}

cd::tree::TreeLocation tree_location(const std::optional<cd::FolderId>& parent,
                                     const std::optional<std::uint32_t>& index)
{
    // The test is on the optional, not on the number, so index 0 stays a real position and a
    // missing index stays missing.
    return cd::tree::TreeLocation{parent, index ? std::optional<std::size_t>(*index) : std::nullopt};
}

// What the request leaves to the planner: a choice starts random with a fresh seed, a timeline's first lane
// gets a fresh id.
void draw_new_clip_records(NewClipArgs& args, PlanDraws& draws)
{
    // Overwrites the mode or lane id already in the arguments; the other kinds pass through
    // unchanged.
    if (auto* choice = std::get_if<NewClipArgs::Choice>(&args.value))
        choice->mode =
            cd::clip::core::choice::ChoiceMode{cd::clip::core::choice::ChoiceMode::Random{draws.seed()}};
    else if (auto* timeline = std::get_if<NewClipArgs::Timeline>(&args.value))
        timeline->first_lane = draws.new_id<cd::LaneId>();
}

} // namespace

PlanResult plan(pm::ImportAsset mutation, const PlanInputs& inputs)
{
    const auto prepared = inputs.imports.find(mutation.id);
    // A missing entry is a broken calling order, not something wrong with the request, so it goes
    // to base::check and isn't returned as a MutationError.
    base::check(prepared != inputs.imports.end(), "an import's file is read before it's planned");
    return planned_one(DocumentEdit::InsertAsset{mutation.id, prepared->second});
}

PlanResult plan(pm::ReloadAsset mutation, const PlanInputs& inputs, const AudioProbe& probe)
{
    // The stored path is relative to the bundle, so without a project folder there is no file to
    // look for. This test also guards the dereference of `project_folder` below.
    if (!inputs.project_folder)
        return base::fail(MutationError{MutationError::ProjectNotSaved{}});
    const cd::asset::AssetEntry* current = inputs.document.assets.get(mutation.id);
    if (current == nullptr)
        return base::fail(MutationError{MutationError::UnknownAsset{mutation.id}});

    const std::filesystem::path file =
        cd::asset::bundle_path_to_file_path(current->path, *inputs.project_folder / "assets");
    // Hashing comes before probing so that an unchanged file is settled by its hash and the probe
    // isn't run for it.
    auto hash = cd::asset::ContentHash::of_file(file);
    if (!hash)
        return base::fail(
            MutationError{MutationError::ReloadAssetIo{current->path, asset_io_failure(hash.error())}});
    // The applier records an entry with the stored hash as no change.
    if (*hash == current->content_hash)
        return planned_one(DocumentEdit::ReplaceAsset{mutation.id, *current});

    auto meta = probe(file.string());
    if (!meta)
        return base::fail(MutationError{MutationError::ReadAudioFile{std::move(meta).error()}});
    // The limit itself is allowed: a file of exactly max_frames passes and one frame more is
    // refused.
    if (meta->duration_frames > cd::asset::BeyondFrameRange::max_frames)
        return base::fail(MutationError{MutationError::AudioBeyondFrameRange{{meta->duration_frames}}});
    // A failure here is reported like a failed hash, with the bundle path and not the full file
    // path.
    auto size = cd::asset_scans::file_len_of(file.string());
    if (!size)
        return base::fail(
            MutationError{MutationError::ReloadAssetIo{current->path, asset_io_failure(size.error())}});

    // Starting from a copy keeps the fields not set below, the path among them, and leaves the
    // document's own entry alone.
    cd::asset::AssetEntry reloaded = *current;
    reloaded.content_hash = *hash;
    reloaded.kind = std::move(*meta);
    reloaded.file_size_bytes = *size;
    return planned_one(DocumentEdit::ReplaceAsset{mutation.id, std::move(reloaded)});
}

PlanResult plan(pm::DocumentInsertNewClip mutation, const PlanInputs& inputs)
{
    // Has to come before the clip is built, since from_new_clip_args reads the mode and lane id
    // from these arguments.
    draw_new_clip_records(mutation.args, inputs.draws);
    // The default colour only holds the place: the settings are asked by core kind, which is read
    // from the finished clip.
    auto clip =
        cd::clip::Clip::from_new_clip_args(mutation.args, cd::clip::ClipColor{}, inputs.document.assets);
    if (!clip)
        return base::fail(MutationError{MutationError::UnknownAsset{clip.error().asset}});
    // The colour of the kind the clip was built as. The settings file may hold any byte; the clip keeps the
    // palette's rule, as a colour the request sets.
    clip->color =
        palette_color({inputs.settings.clip_core_default_color(cd::clip::core::kind_of(clip->core))});
    // The clip is moved to the heap only now, after its colour is set; `*clip` must not be read
    // past this point.
    return planned_one(DocumentEdit::InsertClip{mutation.id,
                                                std::make_unique<cd::clip::Clip>(std::move(*clip)),
                                                tree_location(mutation.parent, mutation.index)});
}

PlanResult plan(pm::DocumentInsertFolder mutation, const PlanInputs&)
{
    // Nothing is read from the inputs, so this arm doesn't test whether the parent exists or the
    // index is in range.
    return planned_one(DocumentEdit::InsertFolder{mutation.id, cd::tidy_whitespace(std::move(mutation.name)),
                                                  tree_location(mutation.parent, mutation.index)});
}

PlanResult plan(pm::DocumentRenameFolder mutation, const PlanInputs&)
{
    // The plain tidying is used, so a blank folder name stays a text and doesn't become a missing
    // one as a clip's can.
    return planned_one(
        DocumentEdit::RenameFolder{mutation.folder, cd::tidy_whitespace(std::move(mutation.name))});
}

PlanResult plan(pm::DocumentSetName mutation, const PlanInputs&)
{
    return planned_one(DocumentEdit::SetName{cd::tidy_whitespace(std::move(mutation.name))});
}

PlanResult plan(pm::DocumentSetAuthors mutation, const PlanInputs&)
{
    // The list form takes all authors at once and tidies them by the model's rules.
    return planned_one(DocumentEdit::SetAuthors{cd::tidy_whitespace_list(std::move(mutation.authors))});
}

PlanResult plan(pm::DocumentSetDescription mutation, const PlanInputs&)
{
    return planned_one(DocumentEdit::SetDescription{cd::tidy_whitespace(std::move(mutation.description))});
}

PlanResult plan(pm::DocumentSetSampleRate mutation, const PlanInputs&)
{
    // The request's rate is turned into hertz here, so the edit doesn't hold the request's own
    // type.
    return planned_one(DocumentEdit::SetSampleRate{protocol::request::hertz(mutation.sample_rate)});
}

PlanResult plan(pm::DocumentSetContextValue mutation, const PlanInputs&)
{
    return planned_one(DocumentEdit::SetContextValue{mutation.context, mutation.value});
}

} // namespace backend::planner
