#pragma once
// What the front end asks of the audio engine directly, without editing a document: start a voice of a
// clip, stop one voice or all, set an input of one voice, sound and end a preview note, and preview a value
// on an input target or a modulation depth. Arrives as the `command` of the shell's command envelope, whose
// reader hands it over as buffered content. Reading checks the form only: clips, voices, inputs and targets
// are looked up, and numbers judged, when the command runs. Any thread; readers keep no state.

#include "backend/src/protocol/request/ids.h"
#include "backend/src/protocol/request/input_paths.h"
#include "backend/src/protocol/request/model_codecs.h"
#include "base/src/json/union.h"
#include "base/src/json/value.h"
#include "base/src/result.h"
#include "corvane/src/document/source.h"
#include "corvane/src/document/uuid_id.h"
#include "corvane/src/document/value_kind.h"
#include "corvane/src/run/commands.h"

#include <cstdint>
#include <type_traits>
#include <variant>
#include <vector>

namespace backend::protocol::request
{

// The input at `index` in the clip's input order takes `value` for the new voice only.
struct VoiceParamOverride
{
    std::uint32_t index = 0;
    corvane::document::ScalarValue value = corvane::document::ScalarValue::boolean(false);
    friend bool operator==(const VoiceParamOverride&, const VoiceParamOverride&) = default;
};

constexpr auto json_record(std::type_identity<VoiceParamOverride>)
{
    using base::json::field;
    return base::json::record<VoiceParamOverride>("VoiceParamOverride",
                                                  field<&VoiceParamOverride::index>("index"),
                                                  field<&VoiceParamOverride::value>("value"));
}

namespace preview_phase
{
// Previews `value`: the target's value, or the modulation's depth. Any number, as the nearest f32.
struct Move
{
    float value = 0.0f;
    friend bool operator==(const Move&, const Move&) = default;
};
// Ends the preview: the target returns to what the document holds.
struct Cancel
{
    friend bool operator==(const Cancel&, const Cancel&) = default;
};

constexpr auto json_record(std::type_identity<Move>)
{
    return base::json::record<Move>("Move", base::json::field<&Move::value>("value"));
}
} // namespace preview_phase

struct PreviewPhase : std::variant<preview_phase::Move, preview_phase::Cancel>
{
    using variant::variant;
};

constexpr auto json_union(std::type_identity<PreviewPhase>)
{
    using base::json::variant;
    return base::json::internal_union<PreviewPhase>("PreviewPhase", "type", variant<0>("move"),
                                                    variant<1>("cancel"));
}

namespace audio_engine_command
{
// A new voice of the active project's clip; the overrides keep their order and may be left out.
struct TriggerClip
{
    corvane::document::ClipId clip;
    std::vector<VoiceParamOverride> overrides;
    friend bool operator==(const TriggerClip&, const TriggerClip&) = default;
};
struct KillVoice
{
    corvane::run::VoiceId voice = 0;
    friend bool operator==(const KillVoice&, const KillVoice&) = default;
};
struct KillAllVoices
{
    friend bool operator==(const KillAllVoices&, const KillAllVoices&) = default;
};
struct PreviewInputValue
{
    corvane::document::ClipId clip;
    InputPath target;
    PreviewPhase phase;
    friend bool operator==(const PreviewInputValue&, const PreviewInputValue&) = default;
};
struct PreviewModulationDepth
{
    corvane::document::ClipId clip;
    corvane::document::Source source =
        corvane::document::Source::context(corvane::document::clip::context::ContextKind::tempo);
    InputPath target;
    PreviewPhase phase;
    friend bool operator==(const PreviewModulationDepth&, const PreviewModulationDepth&) = default;
};
// The input at `index` of the clip the voice plays, for that voice only.
struct SetVoiceParam
{
    corvane::run::VoiceId voice = 0;
    std::uint32_t index = 0;
    corvane::document::ScalarValue value = corvane::document::ScalarValue::boolean(false);
    friend bool operator==(const SetVoiceParam&, const SetVoiceParam&) = default;
};
// `key` pairs the note's start with its end.
struct PreviewNoteOn
{
    corvane::document::ClipId clip;
    std::uint32_t key = 0;
    float pitch = 0.0f;
    float velocity = 0.0f;
    friend bool operator==(const PreviewNoteOn&, const PreviewNoteOn&) = default;
};
struct PreviewNoteOff
{
    corvane::document::ClipId clip;
    std::uint32_t key = 0;
    friend bool operator==(const PreviewNoteOff&, const PreviewNoteOff&) = default;
};

constexpr auto json_record(std::type_identity<TriggerClip>)
{
    using base::json::field;
    return base::json::record<TriggerClip>("TriggerClip", field<&TriggerClip::clip, RequestId>("clip"),
                                           base::json::omittable_field<&TriggerClip::overrides>("overrides"));
}
constexpr auto json_record(std::type_identity<KillVoice>)
{
    return base::json::record<KillVoice>("KillVoice", base::json::field<&KillVoice::voice>("voice"));
}
constexpr auto json_record(std::type_identity<PreviewInputValue>)
{
    using base::json::field;
    return base::json::record<PreviewInputValue>(
        "PreviewInputValue", field<&PreviewInputValue::clip, RequestId>("clip"),
        field<&PreviewInputValue::target>("target"), field<&PreviewInputValue::phase>("phase"));
}
constexpr auto json_record(std::type_identity<PreviewModulationDepth>)
{
    using base::json::field;
    return base::json::record<PreviewModulationDepth>(
        "PreviewModulationDepth", field<&PreviewModulationDepth::clip, RequestId>("clip"),
        field<&PreviewModulationDepth::source>("source"), field<&PreviewModulationDepth::target>("target"),
        field<&PreviewModulationDepth::phase>("phase"));
}
constexpr auto json_record(std::type_identity<SetVoiceParam>)
{
    using base::json::field;
    return base::json::record<SetVoiceParam>("SetVoiceParam", field<&SetVoiceParam::voice>("voice"),
                                             field<&SetVoiceParam::index>("index"),
                                             field<&SetVoiceParam::value>("value"));
}
constexpr auto json_record(std::type_identity<PreviewNoteOn>)
{
    using base::json::field;
    return base::json::record<PreviewNoteOn>(
        "PreviewNoteOn", field<&PreviewNoteOn::clip, RequestId>("clip"), field<&PreviewNoteOn::key>("key"),
        field<&PreviewNoteOn::pitch>("pitch"), field<&PreviewNoteOn::velocity>("velocity"));
}
constexpr auto json_record(std::type_identity<PreviewNoteOff>)
{
    using base::json::field;
    return base::json::record<PreviewNoteOff>("PreviewNoteOff",
                                              field<&PreviewNoteOff::clip, RequestId>("clip"),
                                              field<&PreviewNoteOff::key>("key"));
}
} // namespace audio_engine_command

struct AudioEngineCommand
    : std::variant<audio_engine_command::TriggerClip, audio_engine_command::KillVoice,
                   audio_engine_command::KillAllVoices, audio_engine_command::PreviewInputValue,
                   audio_engine_command::PreviewModulationDepth, audio_engine_command::SetVoiceParam,
                   audio_engine_command::PreviewNoteOn, audio_engine_command::PreviewNoteOff>
{
    using variant::variant;
};

constexpr auto json_union(std::type_identity<AudioEngineCommand>)
{
    using base::json::variant;
    return base::json::internal_union<AudioEngineCommand>(
        "AudioEngineCommand", "action", variant<0>("trigger_clip"), variant<1>("kill_voice"),
        variant<2>("kill_all_voices"), variant<3>("preview_input_value"),
        variant<4>("preview_modulation_depth"), variant<5>("set_voice_param"), variant<6>("preview_note_on"),
        variant<7>("preview_note_off"));
}

// Each reads one value of buffered content: the envelope's `command`, a trigger's `overrides` (an array;
// null refused), a preview's `phase`.
base::Result<AudioEngineCommand> deserialize_audio_engine_command(const base::json::Value& content);
base::Result<std::vector<VoiceParamOverride>>
deserialize_voice_param_overrides(const base::json::Value& content);
base::Result<PreviewPhase> deserialize_preview_phase(const base::json::Value& content);

} // namespace backend::protocol::request
