#pragma once
// The front end's audio-engine commands, acted on against the program the active project plays. A command
// reads the workspace and the engine and at most pushes records into the running program's command queue,
// whose only producer is the state thread: a full queue or a stopped loop drops the record and answers
// `sent` false, so nothing here waits for the audio thread. State thread.

#include "audio_runtime/src/runtime/audio_runtime.h"
#include "backend/src/audio_engine/audio_engine.h"
#include "backend/src/audio_engine/audio_engine_error.h"
#include "backend/src/protocol/request/audio_engine_command.h"
#include "backend/src/workspace/workspace.h"
#include "base/src/result.h"
#include "corvane/src/document/document.h"
#include "tarnel/src/data_type/scalar.h"

#include <vector>

namespace backend::command
{

struct CommandOutcome
{
    // A record reached the running program's command queue.
    bool sent = false;
    friend bool operator==(const CommandOutcome&, const CommandOutcome&) = default;
};

// The active project's document; NotActive when no engine plays or the workspace no longer holds the project
// it plays. Never null.
base::Result<const corvane::document::Document*, audio_engine::AudioEngineError>
active_project_document(const audio_engine::AudioEngine& engine, const workspace::Workspace& workspace);

// The runtime of an engine that is active; one without a runtime is a broken invariant.
audio_runtime::runtime::AudioRuntime& active_runtime(const audio_engine::AudioEngine& engine);

// False for a decimal that is NaN or infinite, which must never reach the audio thread; other kinds are.
bool is_finite_value(const tarnel::data_type::Scalar& value);

// Each override converted by the clip's input at its index, in order; one past the clip's inputs, of
// another kind or a decimal that is not finite is dropped.
std::vector<corvane::run::ParamOverride>
resolve_overrides(const corvane::document::clip::Clip& clip,
                  const std::vector<protocol::request::VoiceParamOverride>& overrides);

// Runs one command; a refusal answers its text. Values arrive unchecked: a decimal that is not finite never
// reaches the audio thread.
base::Result<CommandOutcome> dispatch_command(const workspace::Workspace& workspace,
                                              const audio_engine::AudioEngine& engine,
                                              protocol::request::AudioEngineCommand command);

} // namespace backend::command
