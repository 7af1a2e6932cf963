// Debug text of the voice parameter refusal.

#include "backend/src/command/set_voice_param_error.h"

#include "corvane/src/document/debug_text.h"

namespace backend::command
{

// Only ElementTypeMismatch carries data, so it is written as a record with its two types and
// returns early; the other alternatives are written as a bare name.
void write_debug(corvane::document::DebugWriter& writer, const SetVoiceParamError& error)
{
    using E = SetVoiceParamError;
    if (const auto* mismatch = std::get_if<E::ElementTypeMismatch>(&error.value))
    {
        writer.record("ElementTypeMismatch")
            .field("expected", mismatch->expected)
            .field("actual", mismatch->actual)
            .finish();
        return;
    }
    // Indexed by the variant's index, so the order must follow the alternatives of `value`: index
    // 3 gives "AudioLoopClosed". Slot 2 belongs to ElementTypeMismatch, which has returned above,
    // and only keeps the later names in place.
    constexpr std::string_view voice_error_names[] = {"VoiceNotFound", "InputOutOfRange", "",
                                                      "AudioLoopClosed", "CommandQueueFull"};
    writer.unit(voice_error_names[error.value.index()]);
}

std::string set_voice_param_failure(std::uint32_t voice, std::uint32_t index, const SetVoiceParamError& error)
{
    return "set_voice_param(voice=VoiceId(" + std::to_string(voice) + "), index=" + std::to_string(index) +
           ") failed: " + corvane::document::debug_text(error);
}

} // namespace backend::command
