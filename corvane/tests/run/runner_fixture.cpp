// Texts of update records and retired values for the runner's tests.

#include "corvane/tests/run/runner_fixture.h"

#include <string>

namespace corvane::run::testing
{

std::string describe(const RunnerUpdate& update)
{
    const auto number = [](std::uint64_t value) { return std::to_string(value); };
    if (const auto* voice = update.get_if<updates::VoiceEvent>())
    {
        switch (voice->event)
        {
        case VoiceEventKind::started:
            return std::string(voice->preview ? "preview " : "") + "started " + number(voice->serial) + " p" +
                   number(voice->pipeline) + " k" + number(voice->trigger_key);
        case VoiceEventKind::ended:
            return "ended " + number(voice->serial);
        case VoiceEventKind::failed:
            return "failed " + number(voice->serial);
        }
    }
    if (const auto* swapped = update.get_if<updates::ProgramSwapped>())
        return "swapped " + number(swapped->generation) + (swapped->counted ? " counted" : " uncounted");
    if (const auto* kept = update.get_if<updates::KeptNoVoice>())
        return "kept-none " + number(kept->generation);
    if (const auto* dropped = update.get_if<updates::EventsDropped>())
        return "dropped " + number(dropped->count);
    if (const auto* overflow = update.get_if<updates::RetireOverflow>())
        return "retire-overflow " + number(overflow->count);
    return "kind " + number(update.kind());
}

std::vector<std::string> describe(const std::vector<RunnerUpdate>& updates)
{
    std::vector<std::string> texts;
    for (const RunnerUpdate& update : updates)
        texts.push_back(describe(update));
    return texts;
}

std::vector<std::string> retired_kinds(const std::vector<RetiredValue>& values)
{
    static const char* const names[] = {"program",   "voice",   "start", "batch",
                                        "overrides", "streams", "error"};
    std::vector<std::string> kinds;
    for (const RetiredValue& value : values)
        kinds.push_back(names[value.kind()]);
    return kinds;
}

} // namespace corvane::run::testing
