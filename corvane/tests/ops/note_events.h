#pragma once
// Note events for processor tests: rows of (frame, kind, note id, pitch, velocity) sealed into the structured
// event view that the notes clips hand the synth and the note meter. Test thread.

#include "tarnel/src/run/allocator.h"
#include "tarnel/src/run/io/data.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane_test
{

struct NoteEvent
{
    std::uint32_t frame;
    std::int32_t kind; // 1 note on, 0 note off
    std::int64_t id;
    float pitch;
    float velocity = 1.0f;
};

inline NoteEvent note_on(std::uint32_t frame, std::int64_t id, float pitch, float velocity = 1.0f)
{
    return {frame, 1, id, pitch, velocity};
}
inline NoteEvent note_off(std::uint32_t frame, std::int64_t id, float pitch = 60.0f)
{
    return {frame, 0, id, pitch, 0.0f};
}

// The events, put in frame order (equal frames keep their order), over memory of their own.
class NoteEvents
{
public:
    explicit NoteEvents(const std::vector<NoteEvent>& events);
    NoteEvents(const NoteEvents&) = delete;
    NoteEvents& operator=(const NoteEvents&) = delete;

    tarnel::run::io::DataRef ref() const { return tarnel::run::io::DataRef::event(*view_); }

private:
    tarnel::run::Arena arena_;
    std::optional<tarnel::run::io::EventDataRef> view_;
};

} // namespace corvane_test
