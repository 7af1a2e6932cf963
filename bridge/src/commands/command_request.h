#pragma once
// The `command` command's argument: a request tagged by "scope", whose one scope carries an audio-engine
// command. Read by the request toolkit, so its errors are the toolkit's texts; the two-element array form
// ["audio_engine", command] reads as the object form. Any thread; no state.

#include "backend/src/protocol/request/audio_engine_command.h"
#include "base/src/json/union.h"
#include "base/src/json/value.h"
#include "base/src/result.h"

#include <type_traits>
#include <variant>

namespace bridge::commands
{

namespace command_scope
{
struct AudioEngine
{
    backend::protocol::request::AudioEngineCommand command;

    friend bool operator==(const AudioEngine&, const AudioEngine&) = default;
};

constexpr auto json_record(std::type_identity<AudioEngine>)
{
    return base::json::record<AudioEngine>("AudioEngine",
                                           base::json::field<&AudioEngine::command>("command"));
}
} // namespace command_scope

struct Command : std::variant<command_scope::AudioEngine>
{
    using variant::variant;
};

// The top of a request: its scope is a name, never an index.
constexpr auto json_union(std::type_identity<Command>)
{
    return base::json::named_internal_union<Command>("Command", "scope",
                                                     base::json::variant<0>("audio_engine"));
}

base::Result<Command> deserialize_command(const base::json::Value& argument);

} // namespace bridge::commands
