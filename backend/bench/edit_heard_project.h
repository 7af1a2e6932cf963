#pragma once
// The project the edit-to-sound benchmarks play, in process and in the window: 1,000 notes clips, each
// through a subtractive synth and a gain, of which the first ("Tone") holds one sine note over its whole long
// body. Its pitch gives 375 Hz, a period of exactly 128 frames at 48 kHz, so that while nothing changes each
// 128-frame block repeats the one before it and any edit shows as a difference between them. Any thread.

#include "backend/bench/bench_ids.h"
#include "base/src/stop.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/core/notes/notes_core.h"
#include "corvane/src/document/clip/mixer/device/device.h"
#include "corvane/src/document/document.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace backend_bench::edit_heard
{

namespace cd = corvane::document;
namespace notes = cd::clip::core::notes;
using cd::clip::core::timeline::Beats;

inline constexpr std::uint32_t clip_count = 1000;
inline constexpr std::uint32_t sample_rate = 48000;
inline constexpr std::uint32_t block_frames = 128;
inline constexpr double tempo = 120.0;
// 69 + 12 log2(375 / 440): 375 Hz, 128 frames a period at 48 kHz.
inline constexpr float tone_pitch = 66.231723f;
// Long enough that the tone never ends while a run lasts (over half an hour at 120 beats a minute).
inline constexpr std::int64_t tone_beats = 4096;

inline cd::StepId step_of(std::uint32_t n, std::uint32_t step)
{
    return bench_id<cd::StepId>(n * 2 + step, 3);
}

// The id of the n-th note the benchmarks add; far from the generated notes' ids.
inline notes::NoteId added_note(std::uint32_t n)
{
    return bench_id<notes::NoteId>(n, 6);
}

// The id of the n-th device step the benchmarks add.
inline cd::StepId added_step(std::uint32_t n)
{
    return bench_id<cd::StepId>(n, 7);
}

inline cd::clip::Clip notes_clip(std::uint32_t n, std::unordered_map<notes::NoteId, notes::Note> held,
                                 Beats body, std::string name)
{
    using cd::clip::mixer::MixerChannel;
    using cd::clip::mixer::device::Device;
    using cd::clip::mixer::device::DeviceKind;
    auto core = notes::NotesCore::create(body, std::move(held));
    base::check(core.ok(), "edit_heard_project: the notes fit their body");
    cd::clip::Clip clip = cd::clip::Clip::create(std::move(name), std::move(*core));
    clip.mixer.push_channel(channel_of(n),
                            MixerChannel{{device_step(step_of(n, 0), Device(DeviceKind::subtractive)),
                                          device_step(step_of(n, 1), Device(DeviceKind::gain))},
                                         std::nullopt,
                                         cd::data_type::ChannelType::notes()});
    clip.mixer.mark_output(channel_of(n));
    clip.connections.outputs.insert_or_assign(
        cd::clip::mixer::ChannelSource{
            cd::clip::mixer::ChannelSource::CoreOutput{cd::OutputId::checked("output")}},
        channel_of(n));
    return clip;
}

// Clip 0 is the tone; the others hold 16 short notes in four beats each.
inline cd::Document document()
{
    cd::Document document;
    document.name = "Edit to sound";
    document.sample_rate = sample_rate;
    document.context_values.emplace(cd::clip::context::ContextKind::tempo,
                                    cd::ScalarValue::decimal(static_cast<float>(tempo)));
    for (std::uint32_t n = 0; n < clip_count; ++n)
    {
        std::unordered_map<notes::NoteId, notes::Note> held;
        if (n == 0)
        {
            held.emplace(bench_id<notes::NoteId>(0, 5),
                         notes::Note{Beats{0}, Beats{tone_beats * Beats::ticks_per_beat}, tone_pitch, 0.8f});
            document.clips.emplace(clip_at(n), notes_clip(n, std::move(held),
                                                          Beats{tone_beats * Beats::ticks_per_beat}, "Tone"));
        }
        else
        {
            for (std::uint32_t i = 0; i < 16; ++i)
                held.emplace(bench_id<notes::NoteId>(n * 16 + i, 5),
                             notes::Note{Beats{i * Beats::ticks_per_beat / 4},
                                         Beats{Beats::ticks_per_beat / 4}, 48.0f + static_cast<float>(i),
                                         0.8f});
            document.clips.emplace(clip_at(n),
                                   notes_clip(n, std::move(held), Beats{4 * Beats::ticks_per_beat},
                                              "Notes " + std::to_string(n)));
        }
        base::check(document.clip_tree.insert_clip(clip_at(n), cd::tree::TreeLocation{}).ok(),
                    "edit_heard_project: the clip fits");
    }
    return document;
}

} // namespace backend_bench::edit_heard
