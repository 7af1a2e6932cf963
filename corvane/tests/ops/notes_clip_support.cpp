/*
 * Builds notes processors and drives one over buffers that span a whole run, one frame range at a
 * time. Every block gets the full views plus its range, and the events of successive blocks gather
 * in one buffer that is allocated once, so they can be read back together at the end. A
 * replacement processor can take over a block while the state and context stay those of the rig,
 * which is how an edit in mid-run is played.
 */
#include "corvane/tests/ops/notes_clip_support.h"

#include "tarnel/src/data_type/data_type.h"
#include "tarnel/src/ops/engine.h"

#include <algorithm>
#include <memory>

namespace corvane_test
{

tarnel::run::Processor notes_processor(std::vector<ClipNote> notes, Boundaries at, float rate)
{
    return processor_of(tarnel::ops::Operator(tarnel::ops::NotesOperator{
                            std::make_shared<const std::vector<ClipNote>>(std::move(notes)), at.head, at.body,
                            at.tail, at.end}),
                        rate);
}

// The key stream is filled with 5, the default key from which the tests' on() and off() build
// their expected events.
NotesRig::NotesRig(std::vector<ClipNote> notes, Boundaries at, float rate, std::size_t frames,
                   std::size_t capacity)
    : run(notes_processor(std::move(notes), at, rate), rate), frames(frames), body(1, frames),
      tempo(1, frames, 120.0f), tail(1, frames), key(1, frames, 5), arena_(1 << 20)
{
    using tarnel::data_type::DataType;
    using tarnel::data_type::PrimitiveType;
    // Kind, key, pitch, velocity: events() reads the columns by these positions and types, so both
    // must change together. The frame is no field; it comes from the envelope's offsets.
    const DataType fields[] = {
        DataType::primitive(PrimitiveType::i32), DataType::primitive(PrimitiveType::i64),
        DataType::primitive(PrimitiveType::f32), DataType::primitive(PrimitiveType::f32)};
    notes_ = tarnel::run::alloc_structured_event(arena_, capacity, fields);
}

// A failed ASSERT_TRUE returns from this function only; the calling test runs on.
void NotesRig::block(std::size_t start, std::size_t end, const tarnel::run::Processor* processor)
{
    std::vector<DataRef> inputs{body.ref(), tempo.ref(), key.ref()};
    std::vector<DataMut> outputs{tail.mut(), active.mut(), notes_, playhead.mut()};
    if (processor == nullptr)
    {
        ASSERT_TRUE(run.block(inputs, outputs, start, end).ok());
        return;
    }
    tarnel::run::ProcessorCtx ctx{inputs, start, end, outputs, start, end};
    ASSERT_TRUE(processor->process(ctx, run.state(), run.context()).ok());
}

// The last block is cut to what is left: 100 frames in blocks of 64 give [0, 64) and [64, 100). A
// block size of 0 would never advance.
void NotesRig::play(std::size_t block_frames)
{
    for (std::size_t start = 0; start < frames; start += block_frames)
        block(start, std::min(frames, start + block_frames));
}

std::vector<WrittenEvent> NotesRig::events()
{
    const tarnel::run::io::StructuredEventMut& written = *notes_.structured_events();
    const std::size_t count = written.count();
    std::vector<WrittenEvent> out;
    const auto offsets = written.envelope().offsets;
    for (std::size_t row = 0; row < count; ++row)
    {
        const auto& fields = written.payload().fields;
        out.push_back({offsets[row], fields[0].values.typed<std::int32_t>()[row],
                       fields[1].values.typed<std::int64_t>()[row], fields[2].values.typed<float>()[row],
                       fields[3].values.typed<float>()[row]});
    }
    // Rows may lie out of frame order in the buffer; the stable sort keeps the writing order
    // within a frame.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.frame < b.frame; });
    return out;
}

std::size_t NotesRig::dropped()
{
    return notes_.structured_events()->dropped();
}

// The cast is unchecked and relies on the constructor having built the run from a notes processor.
corvane::ops::NotesClipState& NotesRig::state()
{
    return *static_cast<corvane::ops::NotesClipState*>(run.state());
}

} // namespace corvane_test
