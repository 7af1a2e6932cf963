// Project event payloads.

#include "bridge/src/windows/project_event_payloads.h"

#include "backend/src/protocol/answer/clip_views.h"
#include "backend/src/protocol/answer/diagnostic_views.h"
#include "backend/src/protocol/answer/members.h"
#include "backend/src/protocol/answer/query_answer.h"
#include "base/src/json/writer.h"
#include "base/src/stop.h"

namespace bridge::windows
{

namespace project_event_payloads
{

namespace answer = backend::protocol::answer;

// Opens the object and writes its "project"; `members` writes the rest.
template <class Members> std::string payload(const ProjectId& project, Members members)
{
    base::json::Writer writer;
    writer.begin_object();
    // Written before the callback runs, which keeps "project" the first member. The callback finds
    // the object open and must close whatever it opens itself, but not this object.
    answer::serialize_project_field(writer, project);
    members(writer);
    writer.end_object();
    // Finishing consumes the writer, so nothing can be written after this.
    base::Result<std::string> text = std::move(writer).finish();
    // The views hold no paths, the only values the writer refuses.
    base::check(text.ok(), "bridge::windows: a project event's payload was refused");
    return std::move(*text);
}

} // namespace project_event_payloads

using project_event_payloads::payload;

// The update is only read during the call. Both members are written whether or not there is an
// update, so a page still learns the revision when it gets no views.
std::string document_changed_payload(const ProjectId& project, const backend::mapping::DocumentUpdate* update,
                                     std::uint32_t revision)
{
    return payload(project,
                   [&](base::json::Writer& writer)
                   {
                       writer.key("update");
                       // A null pointer becomes an explicit JSON null rather than a missing key.
                       if (update != nullptr)
                           backend::mapping::serialize_document_update(writer, *update);
                       else
                           writer.null_value();
                       backend::protocol::answer::serialize_revision(writer, revision);
                   });
}

std::string history_changed_payload(const ProjectId& project,
                                    const backend::workspace::project::ProjectChange::HistoryChanged& history)
{
    // The callbacks here and below capture by reference, which holds because payload runs them
    // before it returns.
    return payload(project,
                   [&](base::json::Writer& writer) {
                       // The order matters: the undo label comes first, then the redo label.
                       backend::protocol::answer::serialize_history(writer, {history.undo, history.redo});
                   });
}

// The message is written as one text member after "project", giving {"project":…,"message":…}.
std::string history_diverged_payload(const ProjectId& project, std::string_view message)
{
    return payload(project, [&](base::json::Writer& writer)
                   { backend::protocol::answer::serialize_text_field(writer, "message", message); });
}

// Nests the change in an object of its own, whose "type" tells the page which kind of view change
// it is.
std::string view_changed_payload(const ProjectId& project, const corvane::document::FolderId& folder,
                                 bool expanded)
{
    return payload(project,
                   [&](base::json::Writer& writer)
                   {
                       writer.key("change");
                       writer.begin_object();
                       backend::protocol::answer::serialize_text_field(writer, "type",
                                                                       "folder_expansion_changed");
                       backend::protocol::answer::serialize_uuid_field(writer, "folder", folder.uuid);
                       writer.key("expanded");
                       writer.boolean(expanded);
                       // Closes only the "change" object; payload closes the outer one.
                       writer.end_object();
                   });
}

// The diagnostics come ready from the caller; nothing is computed or filtered here. The span is
// read only during the call, so the caller keeps ownership and may drop the list afterwards.
std::string diagnostics_changed_payload(const ProjectId& project,
                                        std::span<const corvane::document::Diagnostic> diagnostics)
{
    return payload(project, [&](base::json::Writer& writer)
                   { backend::protocol::answer::serialize_diagnostics(writer, diagnostics); });
}

// The list is passed on even when it is empty, so the caller can also report that no failed scans
// are left.
std::string failed_asset_scans_changed_payload(const ProjectId& project,
                                               std::span<const corvane::document::AssetId> assets)
{
    return payload(project, [&](base::json::Writer& writer)
                   { backend::protocol::answer::serialize_failed_asset_scans(writer, assets); });
}

std::string
channel_upmixes_changed_payload(const ProjectId& project,
                                std::span<const backend::protocol::answer::ChannelUpmixView> upmixes)
{
    // The views are written in the order the caller gives them.
    return payload(project, [&](base::json::Writer& writer)
                   { backend::protocol::answer::serialize_channel_upmixes(writer, upmixes); });
}

std::string
clip_contexts_changed_payload(const ProjectId& project,
                              std::span<const backend::protocol::answer::ClipContextView> contexts)
{
    // Like the other lists, this carries what the caller passes, with no comparison against an
    // earlier event; deciding whether anything changed is up to the caller.
    return payload(project, [&](base::json::Writer& writer)
                   { backend::protocol::answer::serialize_clip_contexts(writer, contexts); });
}

std::string clip_timings_changed_payload(const ProjectId& project,
                                         const backend::protocol::answer::ClipTimingsView& timings)
{
    // Takes one view that holds all the timing parts, rather than a span, so they go out together
    // in a single event.
    return payload(project, [&](base::json::Writer& writer)
                   { backend::protocol::answer::serialize_clip_timings(writer, timings); });
}

} // namespace bridge::windows
