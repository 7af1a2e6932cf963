#pragma once
// The refusal of a write to one input of a running voice, logged as a warning. Plain value.

#include "tarnel/src/data_type/data_type.h"

#include <cstdint>
#include <string>
#include <variant>

namespace corvane::document
{
class DebugWriter;
} // namespace corvane::document

namespace backend::command
{

struct SetVoiceParamError
{
    struct VoiceNotFound
    {
        friend bool operator==(const VoiceNotFound&, const VoiceNotFound&) = default;
    };
    struct InputOutOfRange
    {
        friend bool operator==(const InputOutOfRange&, const InputOutOfRange&) = default;
    };
    struct ElementTypeMismatch
    {
        tarnel::data_type::DataType expected;
        tarnel::data_type::DataType actual;
        friend bool operator==(const ElementTypeMismatch&, const ElementTypeMismatch&) = default;
    };
    struct AudioLoopClosed
    {
        friend bool operator==(const AudioLoopClosed&, const AudioLoopClosed&) = default;
    };
    struct CommandQueueFull
    {
        friend bool operator==(const CommandQueueFull&, const CommandQueueFull&) = default;
    };

    std::variant<VoiceNotFound, InputOutOfRange, ElementTypeMismatch, AudioLoopClosed, CommandQueueFull>
        value;

    friend bool operator==(const SetVoiceParamError&, const SetVoiceParamError&) = default;
};

// "VoiceNotFound", "ElementTypeMismatch { expected: Primitive(F32), actual: Vector(F32, 2) }".
void write_debug(corvane::document::DebugWriter& writer, const SetVoiceParamError& error);

// The warning a refused write logs, with the playing voice's id: "set_voice_param(voice=VoiceId(7), index=2)
// failed: InputOutOfRange".
std::string set_voice_param_failure(std::uint32_t voice, std::uint32_t index,
                                    const SetVoiceParamError& error);

} // namespace backend::command
