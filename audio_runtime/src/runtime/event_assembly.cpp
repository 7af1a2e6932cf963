#include "audio_runtime/src/runtime/event_assembly.h"

#include <algorithm>
#include <bit>

namespace audio_runtime::runtime
{

using corvane::run::EventPartKind;

namespace
{

std::uint64_t ceil_div(std::uint64_t value, std::uint64_t by) noexcept
{
    return value / by + (value % by != 0 ? 1 : 0);
}

} // namespace

EventPayload::Value AssembledEvent::finish(std::uint8_t element_type, const std::vector<std::uint32_t>& words)
{
    if (element_type == 0)
    {
        EventPayload::Bools bools;
        bools.reserve(words.size());
        for (std::uint32_t word : words)
            bools.push_back(word != 0 ? 1 : 0);
        return bools;
    }
    if (element_type == 1)
    {
        EventPayload::Integers integers;
        integers.reserve(words.size());
        for (std::uint32_t word : words)
            integers.push_back(static_cast<std::int32_t>(word));
        return integers;
    }
    EventPayload::Floats floats;
    floats.reserve(words.size());
    for (std::uint32_t word : words)
        floats.push_back(std::bit_cast<float>(word));
    return floats;
}

void EventAssembly::append_part(InProgress& progress, const EventPart& part)
{
    std::vector<CallSiteWords>& chain = progress.event.chain;
    const std::uint64_t frames =
        std::min<std::uint64_t>(corvane::run::call_frames_per_part, progress.chain_length - chain.size());
    chain.insert(chain.end(), part.frames.call_frames.begin(),
                 part.frames.call_frames.begin() + static_cast<std::ptrdiff_t>(frames));
    if (progress.first_kind != EventPartKind::first_with_atoms)
        return;
    const std::uint64_t words = std::min<std::uint64_t>(corvane::run::payload_words_per_part,
                                                        progress.word_count - progress.words.size());
    progress.words.insert(progress.words.end(), part.frames.payload_words.begin(),
                          part.frames.payload_words.begin() + static_cast<std::ptrdiff_t>(words));
}

std::optional<AssembledEvent> EventAssembly::complete_unless_structured()
{
    if (progress_->parts_left != 0 || progress_->first_kind == EventPartKind::first_with_structure)
        return std::nullopt;
    InProgress done = std::move(*progress_);
    progress_.reset();
    if (done.first_kind == EventPartKind::first_with_atoms)
        done.event.payload = AssembledEvent::finish(done.element_type, done.words);
    return std::move(done.event);
}

std::optional<AssembledEvent> EventAssembly::push_part(const EventPart& part)
{
    switch (part.kind)
    {
    case EventPartKind::first_without_payload:
    case EventPartKind::first_with_atoms:
    case EventPartKind::first_with_structure:
    {
        InProgress progress;
        progress.event.place = part.place;
        progress.event.voice = part.voice_serial;
        progress.event.event_id = part.event_id;
        progress.first_kind = part.kind;
        progress.element_type = part.element_type;
        progress.chain_length = part.chain_length;
        progress.word_count = part.kind == EventPartKind::first_with_atoms ? part.payload_word_count : 0;
        const std::uint64_t parts =
            std::max(ceil_div(progress.chain_length, corvane::run::call_frames_per_part),
                     ceil_div(progress.word_count, corvane::run::payload_words_per_part));
        progress.parts_left = parts == 0 ? 0 : parts - 1;
        append_part(progress, part);
        progress_ = std::move(progress);
        return complete_unless_structured();
    }
    case EventPartKind::continuation:
        if (!progress_)
            return std::nullopt;
        if (progress_->parts_left == 0)
        {
            progress_.reset();
            return std::nullopt;
        }
        --progress_->parts_left;
        append_part(*progress_, part);
        return complete_unless_structured();
    case EventPartKind::structured:
        if (progress_ && progress_->first_kind == EventPartKind::first_with_structure &&
            progress_->parts_left == 0)
        {
            AssembledEvent event = std::move(progress_->event);
            progress_.reset();
            event.payload = part.lanes;
            return event;
        }
        progress_.reset();
        return std::nullopt;
    }
    progress_.reset();
    return std::nullopt;
}

std::optional<std::vector<float>> copy_report_payload(const AssembledEvent& event)
{
    if (const auto* floats = std::get_if<EventPayload::Floats>(&event.payload))
        return *floats;
    if (const auto* bools = std::get_if<EventPayload::Bools>(&event.payload); bools && bools->empty())
        return std::vector<float>{};
    if (const auto* integers = std::get_if<EventPayload::Integers>(&event.payload);
        integers && integers->empty())
        return std::vector<float>{};
    return std::nullopt;
}

} // namespace audio_runtime::runtime
