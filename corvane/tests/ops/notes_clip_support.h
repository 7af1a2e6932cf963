#pragma once
// A notes clip stage over whole-run views: body distance, tempo and instance key in, tail distance, active
// flag, a note event buffer and the playhead out; played in blocks through the processor harness. Test
// thread.

#include "corvane/src/ops/notes_clip.h"
#include "corvane/tests/ops/harness.h"
#include "tarnel/src/run/allocator.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace corvane_test
{

using tarnel::ops::ClipNote;

// A one-channel uniform Bool output; vector<bool> has no span.
struct ActiveFlag
{
    std::array<bool, 1> values{false};
    DataMut mut() { return DataMut::uniform(tarnel::run::io::ElementSliceMut::of(std::span<bool>(values))); }
};

// One note event as the clip wrote it, at its frame of the whole run.
struct WrittenEvent
{
    std::uint32_t frame;
    std::int32_t kind;
    std::int64_t key;
    float pitch;
    float velocity;

    friend bool operator==(const WrittenEvent&, const WrittenEvent&) = default;
};

// Boundaries in beats: head start, body start, tail start, end.
struct Boundaries
{
    double head = 0;
    double body = 0;
    double tail = 8;
    double end = 8;
};

tarnel::run::Processor notes_processor(std::vector<ClipNote> notes, Boundaries at, float rate);

class NotesRig
{
public:
    NotesRig(std::vector<ClipNote> notes, Boundaries at, float rate, std::size_t frames,
             std::size_t capacity = 1024);

    // Frames [start, end) through `processor` (the rig's own by default) with the rig's state.
    void block(std::size_t start, std::size_t end, const tarnel::run::Processor* processor = nullptr);
    // The whole run in blocks of `block` frames.
    void play(std::size_t block);
    // Every event written so far, in frame order (a frame's events in writing order).
    std::vector<WrittenEvent> events();
    std::size_t dropped();

    corvane::ops::NotesClipState& state();
    ProcessorRun run;
    std::size_t frames;
    HostStream<float> body, tempo, tail;
    HostStream<std::int64_t> key;
    ActiveFlag active;
    HostUniform<float> playhead{{-1.0f, -1.0f}};

private:
    tarnel::run::Arena arena_;
    DataMut notes_;
};

} // namespace corvane_test
