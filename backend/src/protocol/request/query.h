#pragma once
// The argument of the `query` command: a question that changes nothing, tagged by "scope", about the audio
// engine, an open project, a file or folder, or the application's lists and settings. The scope is read
// from the argument itself and must be a name; everything below it is buffered content, where an action may
// also be its index. Reading checks the form only: a project is not looked up, a path not checked. Any
// thread; readers keep no state.

#include "backend/src/protocol/project_id.h"
#include "backend/src/protocol/request/ids.h"
#include "backend/src/protocol/request/project_query.h"
#include "base/src/json/union.h"
#include "base/src/json/value.h"
#include "base/src/result.h"

#include <filesystem>
#include <type_traits>
#include <variant>

namespace backend::protocol::request
{

namespace audio_engine_query
{
// Voices, sample rate, buffer size, pending sample rate and load failures.
struct State
{
    friend bool operator==(const State&, const State&) = default;
};
} // namespace audio_engine_query

struct AudioEngineQuery : std::variant<audio_engine_query::State>
{
    using variant::variant;
};

constexpr auto json_union(std::type_identity<AudioEngineQuery>)
{
    using base::json::variant;
    return base::json::internal_union<AudioEngineQuery>("AudioEngineQuery", "action", variant<0>("state"));
}

namespace asset_query
{
// What importing the scope's path as audio would bring in.
struct AudioImport
{
    friend bool operator==(const AudioImport&, const AudioImport&) = default;
};
} // namespace asset_query

struct AssetQuery : std::variant<asset_query::AudioImport>
{
    using variant::variant;
};

constexpr auto json_union(std::type_identity<AssetQuery>)
{
    using base::json::variant;
    return base::json::internal_union<AssetQuery>("AssetQuery", "action", variant<0>("audio_import"));
}

namespace query_scope
{
struct AudioEngine
{
    AudioEngineQuery query;
    friend bool operator==(const AudioEngine&, const AudioEngine&) = default;
};
struct Project
{
    protocol::ProjectId id;
    ProjectQuery query;
    friend bool operator==(const Project&, const Project&) = default;
};
// The path as sent, relative or not: the asset import resolves and checks it.
struct Asset
{
    std::filesystem::path path;
    AssetQuery query;
    friend bool operator==(const Asset&, const Asset&) = default;
};
struct Recents
{
    friend bool operator==(const Recents&, const Recents&) = default;
};
struct Examples
{
    friend bool operator==(const Examples&, const Examples&) = default;
};
struct DistributionChannel
{
    friend bool operator==(const DistributionChannel&, const DistributionChannel&) = default;
};
struct VessikVersion
{
    friend bool operator==(const VessikVersion&, const VessikVersion&) = default;
};
struct AudioExtensions
{
    friend bool operator==(const AudioExtensions&, const AudioExtensions&) = default;
};
struct Contexts
{
    friend bool operator==(const Contexts&, const Contexts&) = default;
};
struct Settings
{
    friend bool operator==(const Settings&, const Settings&) = default;
};
struct OutputDevices
{
    friend bool operator==(const OutputDevices&, const OutputDevices&) = default;
};

constexpr auto json_record(std::type_identity<AudioEngine>)
{
    return base::json::record<AudioEngine>("AudioEngine", base::json::field<&AudioEngine::query>("query"));
}
constexpr auto json_record(std::type_identity<Project>)
{
    using base::json::field;
    return base::json::record<Project>("Project", field<&Project::id, RequestId>("id"),
                                       field<&Project::query>("query"));
}
constexpr auto json_record(std::type_identity<Asset>)
{
    using base::json::field;
    return base::json::record<Asset>("Asset", field<&Asset::path>("path"), field<&Asset::query>("query"));
}
} // namespace query_scope

struct Query : std::variant<query_scope::AudioEngine, query_scope::Project, query_scope::Asset,
                            query_scope::Recents, query_scope::Examples, query_scope::DistributionChannel,
                            query_scope::VessikVersion, query_scope::AudioExtensions, query_scope::Contexts,
                            query_scope::Settings, query_scope::OutputDevices>
{
    using variant::variant;
};

// The top of a request: its scope is a name, never an index.
constexpr auto json_union(std::type_identity<Query>)
{
    using base::json::variant;
    return base::json::named_internal_union<Query>(
        "Query", "scope", variant<0>("audio_engine"), variant<1>("project"), variant<2>("asset"),
        variant<3>("recents"), variant<4>("examples"), variant<5>("distribution_channel"),
        variant<6>("vessik_version"), variant<7>("audio_extensions"), variant<8>("contexts"),
        variant<9>("settings"), variant<10>("output_devices"));
}

// The `query` command's argument as parsed.
base::Result<Query> deserialize_query(const base::json::Value& argument);
// Each reads one value of buffered content (a `query` member, or the last element of a query's array).
base::Result<AudioEngineQuery> deserialize_audio_engine_query(const base::json::Value& content);
base::Result<AssetQuery> deserialize_asset_query(const base::json::Value& content);

} // namespace backend::protocol::request
