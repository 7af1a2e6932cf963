// The audio engine command's readers: each its codec over buffered content.

#include "backend/src/protocol/request/audio_engine_command.h"

#include "backend/src/protocol/request/buffered.h"

namespace backend::protocol::request
{

// The `action` tag picks the alternative through the json_union table; a refused form comes back
// as the Result's error.
base::Result<AudioEngineCommand> deserialize_audio_engine_command(const base::json::Value& content)
{
    return read_buffered<AudioEngineCommand>(content);
}

// Reads the list on its own, outside a trigger_clip command.
base::Result<std::vector<VoiceParamOverride>>
deserialize_voice_param_overrides(const base::json::Value& content)
{
    return read_buffered<std::vector<VoiceParamOverride>>(content);
}

// The `type` tag decides: move brings a value, cancel has none.
base::Result<PreviewPhase> deserialize_preview_phase(const base::json::Value& content)
{
    return read_buffered<PreviewPhase>(content);
}

} // namespace backend::protocol::request
