// The texts of the workspace's errors; an open failure's headline is picked by the kind of load error.

#include "backend/src/workspace/workspace_error.h"
#include "backend/src/workspace/path_components.h"

#include "backend/src/protocol/path_text.h"
#include "backend/src/workspace/messages.h"
#include "backend/src/workspace/project/messages.h"
#include "base/src/overloaded.h"

#include <optional>
#include <string_view>

namespace backend::workspace
{

namespace
{

using corvane::document::storage::DocumentLoadError;
using project::messages::fill;

// The headline and the detail of a document that could not be loaded.
std::pair<std::string_view, std::string> document_failure_texts(const WorkspaceError::OpenFailed& failed,
                                                                const DocumentLoadError& error)
{
    using Kind = wobrix::io::format::IoErrorKind;
    // Built once for the handlers below, which capture it by reference; std::visit has finished
    // with them before this function returns. The missing-folder and newer-version cases supply a
    // detail of their own instead.
    const std::string detail = failed.error.message();
    // Every handler spells out the same return type, because std::visit needs one type from all of
    // them and a braced return cannot be deduced.
    return std::visit(
        base::Overloaded{
            [&](const DocumentLoadError::Open& open) -> std::pair<std::string_view, std::string>
            {
                // Tested before the kind of I/O error, so a folder whose metadata could not be
                // read gets the not-found headline whatever the open itself reported. Its detail
                // is the path as asked for, not the error's text.
                if (failed.missing)
                    return {messages::not_found, protocol::path_text(failed.path)};
                if (open.error.io_kind == Kind::permission_denied)
                    return {messages::no_permission, detail};
                return {messages::unreadable, detail};
            },
            [&](const DocumentLoadError::NewerVersion& newer) -> std::pair<std::string_view, std::string>
            {
                // The version found is filled in first, then the supported one: a document of
                // version 7 where 5 is supported passes "7" and "5" in that order.
                return {messages::newer_version,
                        fill(messages::newer_version_detail, std::to_string(newer.found),
                             std::to_string(newer.supported))};
            },
            [&](const DocumentLoadError::NoVersion&) -> std::pair<std::string_view, std::string> {
                return {messages::not_a_project, detail};
            },
            [&](const DocumentLoadError::NoSampleRate&) -> std::pair<std::string_view, std::string> {
                // This headline is shared by four alternatives, each with its own handler; only
                // the detail tells the user which one it was.
                return {messages::unplayable_audio, detail};
            },
            [&](const DocumentLoadError::NoKnownLength&) -> std::pair<std::string_view, std::string> {
                return {messages::unplayable_audio, detail};
            },
            [&](const DocumentLoadError::NoAudio&) -> std::pair<std::string_view, std::string> {
                return {messages::unplayable_audio, detail};
            },
            [&](const DocumentLoadError::UnsupportedChannelCount&) -> std::pair<std::string_view, std::string>
            {
                return {messages::unplayable_audio, detail};
            },
            [&](const auto&) -> std::pair<std::string_view, std::string> {
                // Overload resolution prefers the handlers above, so this one takes just the
                // alternatives that have none. An alternative added to DocumentLoadError lands
                // here without a compile error and is shown as damaged.
                return {messages::damaged, detail};
            },
        },
        error.value);
}

std::string open_failed_text(const WorkspaceError::OpenFailed& failed)
{
    std::pair<std::string_view, std::string> texts;
    // get_if gives null for any load error that is not about the document, and all of those get
    // the audio-too-long headline. A new alternative of ProjectLoadError would need a branch here
    // to get a headline of its own.
    if (const auto* document = std::get_if<ProjectLoadError::Document>(&failed.error.value))
        texts = document_failure_texts(failed, document->error);
    else
        texts = {messages::audio_too_long, failed.error.message()};
    std::string out = fill(texts.first, folder_name_text(failed.path));
    out += messages::headline_break;
    out += texts.second;
    return out;
}

} // namespace

std::string folder_name_text(const std::filesystem::path& path)
{
    return protocol::path_text(last_named_component(path).value_or(path));
}

std::string WorkspaceError::message() const
{
    // There is no catch-all handler here, so an alternative added to the variant does not compile
    // until it is given a text.
    return std::visit(
        base::Overloaded{
            [](const ProjectNotInWorkspace&) { return std::string(messages::not_in_workspace); },
            [](const OpenFailed& failed) { return open_failed_text(failed); },
            [](const PathOpenInWindow& open)
            { return fill(messages::path_open_in_window, open.name, open.window_title); },
            [](const MutationFailed& failed)
            { return fill(messages::mutation_failed, failed.error.message()); },
        },
        value);
}

} // namespace backend::workspace
