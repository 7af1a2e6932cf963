// Debug texts of beats and the negative-body-length refusal.

#include "corvane/src/document/clip/core/timeline/beats.h"

#include "corvane/src/document/debug_text.h"

#include <array>
#include <charconv>

namespace corvane::document::clip::core::timeline
{

void write_debug(DebugWriter& writer, Beats beats)
{
    // Floor division, so that the remaining ticks are never negative.
    std::int64_t whole = beats.ticks / Beats::ticks_per_beat;
    std::int64_t rest = beats.ticks % Beats::ticks_per_beat;
    if (rest < 0)
    {
        whole -= 1;
        rest += Beats::ticks_per_beat;
    }
    writer.record("Beats").field("beats", whole).field("ticks", rest).finish();
}

std::string fixed_double_text(double value)
{
    // The longest fixed text of a double is 309 integer digits or 1074 fraction digits after "-0.".
    std::array<char, 1100> buffer;
    auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    (void)error;
    return std::string(buffer.data(), end);
}

std::string NegativeBodyLength::message() const
{
    return "A clip's body can't be " + fixed_double_text(length.to_beats()) + " beats long";
}

void write_debug(DebugWriter& writer, const NegativeBodyLength& refusal)
{
    writer.tuple("NegativeBodyLength").field(refusal.length).finish();
}

} // namespace corvane::document::clip::core::timeline
