// The notes clip over one block. Audio thread, apart from making the state; the sounding list grows only
// past its reserve.

#include "corvane/src/ops/notes_clip.h"

#include "base/src/stop.h"
#include "corvane/src/ops/clip_core.h"
#include "corvane/src/ops/frame.h"
#include "corvane/src/ops/messages.h"
#include "corvane/src/ops/playhead.h"
#include "corvane/src/ops/run_host.h"
#include "tarnel/src/run/io/messages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace corvane::ops
{
namespace
{

namespace io = tarnel::run::io;
namespace processors = tarnel::run::processors;
using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Scalar;
using tarnel::ops::ClipNote;

constexpr float far_tail = std::numeric_limits<float>::max();

const processors::Notes& notes_params_of(const tarnel::run::Processor& processor) noexcept
{
    const auto* params = processor.get_if<processors::Notes>();
    base::check(params != nullptr, messages::notes_clip_of_another_kind);
    return *params;
}

const std::vector<ClipNote>& notes_of(const processors::Notes& params) noexcept
{
    static const std::vector<ClipNote> none;
    return params.payload.notes ? *params.payload.notes : none;
}

// A uniform or stream value of the block at frame j; a stream shorter than the block holds its last frame.
template <class T> struct BlockValues
{
    io::ChannelRef<T> values;
    bool uniform = false;

    T at(std::size_t j) const noexcept
    {
        return values[uniform || values.frames() == 0 ? 0 : std::min(j, values.frames() - 1)];
    }
};

// Core input `index`: a one-channel uniform of T or a stream of T.
template <class T>
BlockValues<T> read_core_input(const tarnel::run::ProcessorCtx& ctx, std::size_t index) noexcept
{
    io::DataRef cut = cut_input(ctx, index);
    if (cut.timing() == tarnel::data_type::Timing::event) [[unlikely]]
        base::fatal_stop(io::messages::piecewise_of_event);
    io::detail::check_element_type(tarnel::data_type::primitive_type_of<T>, cut.element_type().element());
    if (const io::ElementSlice* uniform = cut.uniform_values())
        return {io::ChannelRef<T>(uniform->typed<T>().data(), 1, 0), true};
    return {cut.channel<T>(0), false};
}

// Writes note events into the notes output, counting those a full view drops.
struct NoteWriter
{
    const io::StructuredEventMut* events;

    void emit(std::size_t frame, std::int32_t kind, std::uint64_t key, float pitch,
              float velocity) const noexcept
    {
        const std::array<Scalar, 4> row{Scalar::i32(kind), Scalar::i64(static_cast<std::int64_t>(key)),
                                        Scalar::f32(pitch), Scalar::f32(velocity)};
        events->push(frame, row);
    }
};

// A preview note's kind byte as a note event's kind: 0 starts a note, anything else ends one.
std::int32_t preview_event_kind(std::uint32_t kind) noexcept
{
    return kind == 0 ? note_on : note_off;
}

bool render_preview(NotesClipState& state, const processors::Notes& params, RunHost& host,
                    const NoteWriter& out, std::span<float> tail, const io::DataMut& playhead,
                    std::size_t n) noexcept
{
    std::span<const PreviewNoteEvent> queued = host.take_preview_events();
    if (n > 0)
        for (const PreviewNoteEvent& event : queued)
        {
            const std::int32_t kind = preview_event_kind(event.kind);
            out.emit(0, kind, event.note_id, event.pitch, kind == note_on ? event.velocity : 0.0f);
        }
    std::fill(tail.begin(), tail.end(), far_tail);
    state.saved_position = static_cast<float>(params.payload.head_start);
    state.saved_rate = 0;
    state.saved_active = host.preview == PreviewState::holds_notes;
    write_playhead(playhead, state.saved_position, state.saved_rate);
    return state.saved_active;
}

// Keeps the sounding notes the new list still holds; the others end at frame 0.
void resync(NotesClipState& state, const processors::Notes& params, const NoteWriter& out) noexcept
{
    const std::vector<ClipNote>& notes = notes_of(params);
    auto kept = std::remove_if(state.sounding.begin(), state.sounding.end(),
                               [&](const SoundingNote& sounding)
                               {
                                   if (notes_find_by_beat(sounding.note, notes) != nullptr)
                                       return false;
                                   out.emit(0, note_off, sounding.key, sounding.note.pitch, 0.0f);
                                   return true;
                               });
    state.sounding.erase(kept, state.sounding.end());
    state.initial_beat = params.payload.head_start;
    // A frame starts the notes up to its own beat, so a note after the last frame's beat is still to
    // start, even one before the next frame's.
    if (state.started)
        state.next_note = static_cast<std::uint64_t>(
            std::partition_point(notes.begin(), notes.end(),
                                 [&](const ClipNote& note) { return note.start <= state.played_beat; }) -
            notes.begin());
    else
    {
        state.beat = params.payload.head_start;
        state.next_note = 0;
    }
    state.notes_hash = params.notes_hash;
}

// The frames a head of `beats` lasts at `tempo`, in f32 as the clip core computes it.
float head_frames(double beats, float tempo, double rate) noexcept
{
    return static_cast<float>(60.0 * beats) / tempo * static_cast<float>(rate);
}

// The first frame at which the clip has started, or n.
std::size_t start_frame(const BodyDistance& body, const BlockValues<float>& tempo, double head, double rate,
                        std::size_t n) noexcept
{
    const std::size_t frames = body.uniform ? std::min<std::size_t>(n, 1) : std::min(n, body.values.frames());
    for (std::size_t j = 0; j < frames; ++j)
    {
        const float d = body.values[j];
        const float left = head <= 0 ? d : d - head_frames(head, clamped_tempo(tempo.at(j)), rate);
        if (left <= 0.0f)
            return j;
    }
    return n;
}

void play_frame(NotesClipState& state, const processors::Notes& params, const BodyDistance& body,
                std::uint64_t instance_key, double p, std::size_t j, std::span<float> tail,
                const NoteWriter& out, double& b) noexcept
{
    const tarnel::ops::NotesOperator& clip = params.payload;
    b = state.beat;
    if (state.synced && std::fabs(clip.body_start - b) < p / 2)
    {
        // Pins the body start beat to the frame where the body distance reaches 0.
        const float d = body.at(j);
        if (d <= 0.0f && b < clip.body_start)
            b = clip.body_start;
        if (d > 0.0f && b >= clip.body_start)
            b = std::nextafter(clip.body_start, -std::numeric_limits<double>::infinity());
    }
    if (j < tail.size())
        tail[j] = b < clip.tail_start ? static_cast<float>((clip.tail_start - b) / p) : 0.0f;
    state.beat = b + p;
    const std::vector<ClipNote>& notes = notes_of(params);
    while (state.next_note < notes.size() && notes[state.next_note].start <= b)
    {
        const ClipNote& note = notes[state.next_note];
        ++state.next_note;
        // The list is reserved off the audio thread for the notes the state was made for; an edit that
        // sounds more at once skips the note rather than growing it here (a note-on whose note-off could not
        // be kept would hang).
        if (state.sounding.size() == state.sounding.capacity()) [[unlikely]]
            continue;
        const std::uint64_t key = mix_key(instance_key) ^ note.id;
        out.emit(j, note_on, key, note.pitch, note.velocity);
        state.sounding.push_back({note, key});
    }
    auto kept = std::remove_if(state.sounding.begin(), state.sounding.end(),
                               [&](const SoundingNote& sounding)
                               {
                                   if (!(sounding.note.end <= b))
                                       return false;
                                   out.emit(j, note_off, sounding.key, sounding.note.pitch, 0.0f);
                                   return true;
                               });
    state.sounding.erase(kept, state.sounding.end());
}

bool render(NotesClipState& state, const processors::Notes& params, const tarnel::run::ProcessorCtx& ctx,
            const ClipCorePorts& ports, tarnel::run::RunContext& context) noexcept
{
    const BlockValues<float> tempo = read_core_input<float>(ctx, 1);
    const BlockValues<std::int64_t> instance = read_core_input<std::int64_t>(ctx, 2);
    io::DataMut notes_view = ctx.outputs[2].slice_frames(ctx.output_start, ctx.output_end);
    const io::StructuredEventMut* events = notes_view.structured_events();
    if (events == nullptr) [[unlikely]]
        base::fatal_stop(messages::notes_output_structured);
    const NoteWriter out{events};
    const io::DataMut playhead = ctx.outputs[3].slice_frames(ctx.output_start, ctx.output_end);
    const std::size_t n = ctx.output_end - ctx.output_start;
    std::span<float> tail = ports.tail.first(std::min(n, ports.tail.size()));
    RunHost& host = run_host(context);

    if (host.preview != PreviewState::ordinary)
        return render_preview(state, params, host, out, tail, playhead, n);
    if (n == 0)
    {
        write_playhead(playhead, state.saved_position, state.saved_rate);
        return state.saved_active;
    }
    if (params.notes_hash != state.notes_hash)
        resync(state, params, out);

    const tarnel::ops::NotesOperator& clip = params.payload;
    const double rate = static_cast<double>(params.sample_rate);
    const double head = clip.body_start - clip.head_start;
    const std::size_t i = start_frame(ports.body, tempo, head, rate, n);
    if (i == n)
    {
        std::fill(tail.begin(), tail.end(), far_tail);
        state.saved_position = static_cast<float>(state.beat);
        state.saved_rate = 0;
        state.saved_active = true;
        write_playhead(playhead, state.saved_position, state.saved_rate);
        return true;
    }
    std::fill(tail.begin(), tail.begin() + std::min(i, tail.size()), far_tail);
    if (!state.started)
    {
        const float tempo_i = clamped_tempo(tempo.at(i));
        const float frames = head > 0 ? head_frames(head, tempo_i, rate) : 0.0f;
        const float late = frames - ports.body.at(i);
        state.synced = late < 1.0f;
        // A start within one frame of the exact moment keeps its fraction; a later one plays from the beat
        // it holds.
        if (state.synced)
            state.beat =
                clip.head_start + static_cast<double>(tempo_i) / 60.0 / rate * static_cast<double>(late);
        state.started = true;
    }
    double b = state.beat;
    for (std::size_t j = i; j < n; ++j)
    {
        const double p = static_cast<double>(clamped_tempo(tempo.at(j))) / 60.0 / rate;
        play_frame(state, params, ports.body, static_cast<std::uint64_t>(instance.at(j)), p, j, tail, out, b);
    }
    state.played_beat = b;
    state.saved_position = static_cast<float>(b);
    state.saved_rate = clamped_tempo(tempo.at(n - 1)) / 60.0f;
    state.saved_active = clip.end > b;
    write_playhead(playhead, state.saved_position, state.saved_rate);
    return state.saved_active;
}

} // namespace

const tarnel::run::StateTypeId NotesClipState::state_type = tarnel::run::state_type_ids::notes;

NotesClipState::NotesClipState(const processors::Notes& params)
    : beat(params.payload.head_start), initial_beat(params.payload.head_start),
      saved_position(static_cast<float>(params.payload.head_start)), notes_hash(params.notes_hash)
{
    sounding.reserve(std::max<std::size_t>(notes_of(params).size(), 128));
}

void NotesClipState::reset() noexcept
{
    beat = initial_beat;
    next_note = 0;
    sounding.clear();
    started = false;
    synced = false;
    saved_position = static_cast<float>(initial_beat);
    saved_rate = 0;
    saved_active = true;
}

const ClipNote* notes_find_by_beat(const ClipNote& sounding, const std::vector<ClipNote>& notes) noexcept
{
    auto at = std::partition_point(notes.begin(), notes.end(),
                                   [&](const ClipNote& note) { return note.start < sounding.start; });
    for (; at != notes.end() && at->start == sounding.start; ++at)
        if (*at == sounding)
            return &*at;
    return nullptr;
}

std::unique_ptr<tarnel::run::ProcessorState> new_notes_clip_state(const tarnel::run::Processor& processor)
{
    return std::make_unique<NotesClipState>(notes_params_of(processor));
}

tarnel::run::RunResult process_notes_clip(const tarnel::run::Processor& processor,
                                          tarnel::run::ProcessorCtx& ctx, tarnel::run::ProcessorState* state,
                                          tarnel::run::RunContext& context) noexcept
{
    NotesClipState& clip = state_as<NotesClipState>(state, messages::notes_clip);
    const processors::Notes& params = notes_params_of(processor);
    const ClipCorePorts ports = split_clip_core(ctx, 3);
    *ports.active = render(clip, params, ctx, ports, context);
    return {};
}

} // namespace corvane::ops
