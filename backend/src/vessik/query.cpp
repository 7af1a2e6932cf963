// The query dispatch: every scope and project action, each store read held only for its arm.

#include "backend/src/vessik/vessik.h"

#include "backend/src/app_data/build_info.h"
#include "backend/src/asset_import/audio_import.h"
#include "backend/src/mapping/context_views.h"
#include "backend/src/peaks/audio_peaks.h"
#include "backend/src/query/application_answers.h"
#include "backend/src/query/entry_views.h"
#include "backend/src/query/example_projects.h"
#include "backend/src/query/messages.h"
#include "backend/src/query/project_queries.h"
#include "backend/src/vessik/messages.h"

#include "base/src/log.h"
#include "base/src/stop.h"

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace backend::vessik
{

namespace
{

namespace answer = protocol::answer;
namespace scope = protocol::request::query_scope;

using answer::QueryAnswer;
using answer::QueryError;
using answer::QueryResult;

// A refusal the caller answers without the "Refused query" line.
struct UnloggedRefusal
{
    // Vessik::query moves this into a plain failed result, so the caller sees the same kind of
    // answer as for a logged refusal; only the log differs.
    QueryError error;
};

using DispatchResult = std::variant<QueryResult, UnloggedRefusal>;

// Handles two kinds of query with different lock spans. Audio peaks need only a path from the
// workspace and then do file work with no guard held, while the others are answered from the
// project itself, inside one Workspace read. `query` is taken by mutable reference because its
// inner query is moved out at the end.
DispatchResult project_query(Vessik& vessik, scope::Project& query)
{
    if (auto* peaks = std::get_if<protocol::request::project_query::AudioPeaks>(&query.query))
    {
        // The Workspace guard lives inside readable_asset_file_path and is gone once it returns.
        // The path is kept by value, so nothing below still refers to the store.
        base::Result<std::filesystem::path, QueryError> path =
            vessik.readable_asset_file_path(query.id, peaks->asset);
        // The handle's path logs nothing here either: the path's refusal is answered as it is.
        if (!path.ok())
            return UnloggedRefusal{std::move(path).error()};
        // A failure from here on travels as a QueryResult, so Vessik::query logs it, unlike the
        // path refusal above.
        return peaks::query_audio_peaks(*vessik.peak_cache, *path,
                                        peaks::PeaksRequest{peaks->channel, peaks->start, peaks->duration,
                                                            peaks->pixels, peaks->normalize});
    }
    // The guard has to outlive `project`, which points into the guarded workspace. It is released
    // only after the return value has been built.
    const brenloc::store::ReadGuard<workspace::Workspace> workspace =
        workspace::read_workspace_store(vessik.workspace);
    const workspace::project::Project* project = workspace->find(query.id);
    // An id that names no open project is an ordinary refusal: it goes back as a QueryResult and
    // is therefore logged.
    if (project == nullptr)
        return QueryResult(base::fail(QueryError{QueryError::UnknownProject{}}));
    return query::answer_project_query(*project, std::move(query.query));
}

// Has two ways to fail that are reported differently: with no examples folder configured the
// refusal is unlogged, while a folder that is configured but cannot be listed gives a logged one.
DispatchResult examples_query(const Vessik& vessik)
{
    if (!vessik.example_projects_folder)
        return UnloggedRefusal{
            QueryError{QueryError::ExampleList{std::string(query::messages::no_resources_folder)}}};
    base::Result<std::vector<answer::ExampleProjectView>, QueryError> examples =
        query::list_example_projects(*vessik.example_projects_folder);
    if (!examples.ok())
        return QueryResult(base::fail(std::move(examples).error()));
    return QueryResult(QueryAnswer{QueryAnswer::Examples{std::move(*examples)}});
}

// Builds one entry per stored path, in the order of the list, while the guard keeps that list from
// changing. An empty list gives an empty answer, not a refusal.
DispatchResult recents_query(const Vessik& vessik)
{
    const brenloc::store::ReadGuard<recents::Recents> recents = vessik.recents.read();
    QueryAnswer::Recents entries;
    entries.recents.reserve(recents->paths.size());
    for (const std::filesystem::path& path : recents->paths)
        entries.recents.push_back(query::recent_project_entry(path));
    return QueryResult(QueryAnswer{std::move(entries)});
}

// Asks the audio host directly and takes no store guard. Its refusals go back without a log line.
DispatchResult output_devices_query(Vessik& vessik)
{
    // A missing host breaks a precondition and is not a refusal. Vessik::create makes the same
    // check before it builds anything with the host.
    base::check(vessik.audio_host != nullptr, messages::no_audio_host);
    QueryResult devices = query::output_devices_answer(*vessik.audio_host);
    if (!devices.ok())
        return UnloggedRefusal{std::move(devices).error()};
    return devices;
}

// Picks the branch for the scope held by `query` at compile time. Each guard is local to its own
// branch, so a query never holds a store it does not read. The lambda names its return type
// because the branches return different types, and std::visit needs one common type for all
// alternatives.
DispatchResult dispatch(Vessik& vessik, protocol::request::Query& query)
{
    return std::visit(
        [&](auto& arm) -> DispatchResult
        {
            using Arm = std::decay_t<decltype(arm)>;
            // The chain must stay `if constexpr`: the lambda is instantiated once per scope, and a
            // plain `if` would have to compile uses such as `arm.path` for scopes that have no
            // such member.
            if constexpr (std::is_same_v<Arm, scope::AudioEngine>)
            {
                // The view is made from the engine before the guard goes at the end of this block.
                const brenloc::store::ReadGuard<audio_engine::AudioEngine> engine =
                    vessik.audio_engine.read();
                return QueryResult(QueryAnswer{QueryAnswer::AudioEngine{query::audio_engine_view(*engine)}});
            }
            else if constexpr (std::is_same_v<Arm, scope::Project>)
                return project_query(vessik, arm);
            else if constexpr (std::is_same_v<Arm, scope::Asset>)
                return asset_import::list_audio_import(arm.path);
            else if constexpr (std::is_same_v<Arm, scope::Recents>)
                return recents_query(vessik);
            else if constexpr (std::is_same_v<Arm, scope::Examples>)
                return examples_query(vessik);
            else if constexpr (std::is_same_v<Arm, scope::DistributionChannel>)
                // Linux builds come from no release channel, so they offer no updates.
                return QueryResult(QueryAnswer{QueryAnswer::DistributionChannel{std::nullopt}});
            else if constexpr (std::is_same_v<Arm, scope::VessikVersion>)
                return QueryResult(
                    QueryAnswer{QueryAnswer::VessikVersion{std::string(app_data::build_info::version)}});
            else if constexpr (std::is_same_v<Arm, scope::AudioExtensions>)
                return QueryResult(asset_import::audio_extensions_answer());
            else if constexpr (std::is_same_v<Arm, scope::Contexts>)
                return QueryResult(QueryAnswer{QueryAnswer::Contexts{mapping::context_views()}});
            else if constexpr (std::is_same_v<Arm, scope::Settings>)
            {
                // The load error goes in beside the values, so the view can be built with the
                // knowledge that these settings started as defaults because the file could not be
                // read.
                const brenloc::store::ReadGuard<settings::Settings> settings = vessik.settings.read();
                return QueryResult(QueryAnswer{
                    QueryAnswer::Settings{query::settings_view(*settings, vessik.settings_load_error)}});
            }
            else
            {
                // Whatever reaches this last branch must be OutputDevices. A scope added to the
                // query variant without a branch above stops the build here instead of being
                // answered as a device list.
                static_assert(std::is_same_v<Arm, scope::OutputDevices>);
                return output_devices_query(vessik);
            }
        },
        query);
}

} // namespace

// Takes its own short Workspace read, which ends on return. project_query depends on that to keep
// the store free while it reads peaks.
state_thread::AssetPath Vessik::readable_asset_file_path(protocol::ProjectId project,
                                                         corvane::document::AssetId asset)
{
    const brenloc::store::ReadGuard<workspace::Workspace> read = workspace::read_workspace_store(workspace);
    return read->readable_asset_file_path(project, asset);
}

// Takes the query by value because dispatch moves parts out of it. This is the single place where
// refusals are logged: the two alternatives of DispatchResult decide whether a line is written,
// and both end as a QueryResult.
QueryResult Vessik::query(protocol::request::Query query)
{
    DispatchResult result = dispatch(*this, query);
    if (auto* unlogged = std::get_if<UnloggedRefusal>(&result))
        return base::fail(std::move(unlogged->error));
    // std::get cannot throw here, since the only other alternative has already returned.
    QueryResult& answered = std::get<QueryResult>(result);
    if (!answered.ok())
        base::log::warn(query::messages::refused_query_target, query::messages::refused_query,
                        {{"error", answered.error().message()}});
    // `answered` is a reference into `result`, so a plain return would copy the whole answer; the
    // explicit move avoids that.
    return std::move(answered);
}

} // namespace backend::vessik
