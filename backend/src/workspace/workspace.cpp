// The workspace's own requests (new, close, focus), the insertion of a project with the replacement of an
// untouched one, and the save-target check.

#include "backend/src/workspace/workspace.h"

#include "backend/src/workspace/messages.h"
#include "backend/src/workspace/project/messages.h"
#include "base/src/log.h"
#include "base/src/overloaded.h"
#include "base/src/stop.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/core/any_clip_core.h"

#include <random>
#include <utility>

namespace backend::workspace
{

namespace
{

using corvane::document::Document;
using corvane::document::clip::Clip;
using project::Project;
using project::ProjectLocation;
using project::messages::fill;
using settings::ProjectTemplate;

// A choice's random seed; the thread's generator, seeded once from the system.
std::uint64_t draw_choice_seed()
{
    // Kept between calls, so only a thread's first draw reads the random device, and with one
    // generator per thread no lock is needed.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    return generator();
}

// The clip a new project starts with, by the user's template; none for an empty project.
std::optional<Clip> template_clip(ProjectTemplate kind)
{
    namespace core = corvane::document::clip::core;
    // Every case returns, so the return after the switch is reached only by a value outside the
    // four listed. A new template needs its own case, or it starts as an empty project.
    switch (kind)
    {
    case ProjectTemplate::empty:
        return std::nullopt;
    case ProjectTemplate::sequence:
        return Clip::create(std::nullopt, core::sequence::SequenceCore{});
    case ProjectTemplate::stack:
        return Clip::create(std::nullopt, core::stack::StackCore{});
    case ProjectTemplate::choice:
        // The seed is drawn per call, so two new choice projects do not share one random sequence.
        return Clip::create(std::nullopt, core::choice::ChoiceCore{
                                              {}, {core::choice::ChoiceMode::Random{draw_choice_seed()}}});
    }
    return std::nullopt;
}

// Builds the document from the user's defaults, where an unset one has a fallback: no default
// authors gives an empty list, and no default template gives a project without a clip.
Document new_document(const settings::Settings& settings)
{
    Document document = Document::new_with_fresh_id(48000);
    document.authors = settings.default_authors.value_or(std::vector<std::string>{});
    document.context_values.emplace(corvane::document::clip::context::ContextKind::tempo,
                                    corvane::document::ScalarValue::decimal(120.0f));
    if (std::optional<Clip> clip =
            template_clip(settings.default_project_template.value_or(ProjectTemplate::empty)))
    {
        auto inserted = document.insert_clip(corvane::document::ClipId::new_v4(), {}, std::move(*clip));
        // The clip goes into a document made just above under a freshly made id, so a refusal is
        // treated as a broken assumption, not as an error to answer.
        base::check(inserted.ok(), messages::inserting_clip_failed);
    }
    return document;
}

} // namespace

// The request is taken by value and visited as non-const, so a project's request can be moved on
// to its handler. Opening and copying share open_folder and differ only in its last argument.
WorkspaceOutcome Workspace::apply(WorkspaceRequest request, const settings::Settings& settings)
{
    return std::visit(
        base::Overloaded{
            [&](WorkspaceRequest::NewProject& r) { return new_project(r.id, settings); },
            [&](WorkspaceRequest::OpenProject& r) { return open_folder(r.path, r.id, false); },
            [&](WorkspaceRequest::OpenCopy& r) { return open_folder(r.path, r.id, true); },
            [&](WorkspaceRequest::CloseProject& r) { return close_project(r.id); },
            [&](WorkspaceRequest::FocusProject& r) { return focus_project(r.id); },
            [&](WorkspaceRequest::Project& r)
            { return apply_to_project(r.id, std::move(r.request), settings); },
        },
        request.value);
}

// Unlike open_project, this leaves an untouched focused project in place. The answer lists the
// insertion alone, even when insert_project also gives the new project the focus because nobody
// had it.
WorkspaceOutcome Workspace::new_project(protocol::ProjectId id, const settings::Settings& settings)
{
    Project project;
    project.location = ProjectLocation{ProjectLocation::Unsaved{}};
    project.document = new_document(settings);
    // Derived from the document, so the document has to be set first.
    project.build = project::build::rebuild_after_open(project.document);
    (void)insert_project(id, std::move(project));
    return WorkspaceChanges{{WorkspaceChange::ProjectInserted{id}}};
}

WorkspaceOutcome Workspace::close_project(protocol::ProjectId id)
{
    // Extracting removes the project and tells in one lookup whether it was there: an empty node
    // means the id is unknown and nothing has changed.
    auto removed = projects_.extract(id);
    if (removed.empty())
        return base::fail(WorkspaceError{WorkspaceError::ProjectNotInWorkspace{}});
    // Keeps `focus_` a key of `projects_`. No other project is chosen in its place; the focus
    // stays empty until a focus request or the next insertion sets it.
    if (focus_ == id)
        focus_.reset();
    return WorkspaceChanges{{WorkspaceChange::ProjectRemoved{id}}};
}

WorkspaceOutcome Workspace::focus_project(protocol::ProjectId id)
{
    // Read before set_focus overwrites `focus_`; afterwards a repeated focus could not be told
    // from a new one.
    const bool already = focus_ == id;
    if (!set_focus(id))
        return base::fail(WorkspaceError{WorkspaceError::ProjectNotInWorkspace{}});
    if (already)
        return std::optional<WorkspaceChanges>{};
    return WorkspaceChanges{{WorkspaceChange::FocusChanged{id}}};
}

// A save to a folder is checked against the other open projects before the project sees it; the project's
// own changes come back wrapped with its id, in their order.
WorkspaceOutcome Workspace::apply_to_project(protocol::ProjectId id, project::ProjectRequest request,
                                             const settings::Settings& settings)
{
    Project* project = find(id);
    if (project == nullptr)
        return base::fail(WorkspaceError{WorkspaceError::ProjectNotInWorkspace{}});
    // Runs while the request is still whole, before it is moved into the project, so a refused
    // target leaves the project as it was.
    if (const auto* save = std::get_if<project::ProjectRequest::SaveAs>(&request.value))
        if (auto checked = check_save_target(id, save->path); !checked.ok())
            return base::fail(std::move(checked).error());
    project::ProjectOutcome outcome = project->apply(std::move(request), settings);
    if (!outcome.ok())
        return base::fail(WorkspaceError{WorkspaceError::MutationFailed{std::move(outcome).error()}});
    // The project reports that nothing changed, and this passes on as no change list, not as an
    // empty one.
    if (!*outcome)
        return std::optional<WorkspaceChanges>{};
    WorkspaceChanges changes;
    changes.reserve((*outcome)->size());
    for (project::ProjectChange& change : **outcome)
        changes.push_back(WorkspaceChange{WorkspaceChange::Project{id, std::move(change)}});
    return changes;
}

// With A focused and untouched, opening B erases A, clears the focus and answers A removed, then B
// inserted, and B takes the focus. With A already changed, A stays and keeps the focus, and the
// answer is B inserted alone.
WorkspaceChanges Workspace::open_project(protocol::ProjectId id, Project project)
{
    WorkspaceChanges changes;
    if (focus_)
    {
        const auto focused = projects_.find(*focus_);
        base::check(focused != projects_.end(), messages::focus_not_open);
        if (focused->second.is_untouched())
        {
            // Copied before the focus is reset, because the log line and the change still need the
            // id.
            const protocol::ProjectId replaced = *focus_;
            projects_.erase(focused);
            // Must precede the insertion: insert_project gives the focus only when nobody has it,
            // and a leftover id would no longer be a key of the map.
            focus_.reset();
            base::log::info(messages::log_target, fill(messages::replaced_untouched, replaced.to_string()));
            changes.push_back(WorkspaceChange{WorkspaceChange::ProjectRemoved{replaced}});
        }
    }
    (void)insert_project(id, std::move(project));
    changes.push_back(WorkspaceChange{WorkspaceChange::ProjectInserted{id}});
    return changes;
}

std::optional<Project> Workspace::insert_project(protocol::ProjectId id, Project project)
{
    std::optional<Project> replaced;
    if (auto found = projects_.find(id); found != projects_.end())
    {
        // The old project is moved out before its slot is overwritten. The key stays, so a focus
        // on this id remains valid and now means the new project.
        replaced = std::move(found->second);
        found->second = std::move(project);
    }
    else
        projects_.emplace(id, std::move(project));
    base::log::info(messages::log_target, fill(messages::inserted, id.to_string()));
    // Only after the project is in the map, since set_focus refuses an id it does not find there.
    if (!focus_)
        (void)set_focus(id);
    return replaced;
}

bool Workspace::set_focus(protocol::ProjectId id)
{
    if (!projects_.contains(id))
        return false;
    // Answers true because the id is open and focused, but skips the log line, so the log shows
    // actual changes of focus.
    if (focus_ == id)
        return true;
    focus_ = id;
    base::log::info(messages::log_target, fill(messages::focus_set, id.to_string()));
    return true;
}

const Project* Workspace::find(protocol::ProjectId id) const
{
    const auto found = projects_.find(id);
    return found == projects_.end() ? nullptr : &found->second;
}

// The pointer leads into the map. It survives the insertion of other projects, as an unordered_map
// does not move its elements, but not the removal of this one.
Project* Workspace::find(protocol::ProjectId id)
{
    const auto found = projects_.find(id);
    return found == projects_.end() ? nullptr : &found->second;
}

base::Result<void, WorkspaceError> Workspace::check_save_target(protocol::ProjectId saving,
                                                                const std::filesystem::path& target) const
{
    const std::optional<std::filesystem::path> resolved = resolve_project_path(target);
    if (!resolved)
        return {};
    // A target holding another project's folder would send that project to the recycle bin when saved over,
    // so it refuses like the folder itself. Only the other projects are compared: a folder another project
    // has always refuses, whatever the map's order, and the own folder is the save's to protect.
    for (const auto& [id, project] : projects_)
    {
        const std::filesystem::path* folder = project.location.folder();
        // A project without a folder has nothing on disk that this save could overwrite.
        if (folder == nullptr)
            continue;
        if (id == saving)
            continue;
        // Resolved the same way as the target, so that both sides are compared in the same form. A
        // folder that does not resolve cannot be compared and is passed over.
        const std::optional<std::filesystem::path> theirs = resolve_project_path(*folder);
        if (!theirs)
            continue;
        // The order of the arguments matters: the target is the holder. With another project in
        // "/music/song", a save to "/music" is refused as well as one to "/music/song" itself.
        if (path_holds(*resolved, *theirs))
            return base::fail(WorkspaceError{
                WorkspaceError::PathOpenInWindow{folder_name_text(target), project.display_name()}});
    }
    return {};
}

} // namespace backend::workspace
