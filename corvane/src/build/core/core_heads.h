#pragma once
// What each core kind answers the build's head pass: whether the core plays nothing at all (statically
// empty: every playing takes no time and makes no sound), and its head duration: none, a fixed number of
// seconds, or a head function with its bound when the head depends on values that vary while the project
// plays. The answers ask the build's HeadDurationContext about children and core inputs. Build thread.

#include "base/src/result.h"
#include "corvane/src/build/head_table.h"
#include "corvane/src/document/source.h"

#include <cstdint>

namespace corvane::build
{
class HeadDurationContext;
}

namespace corvane::document::clip::core
{
class AnyClipCore;
namespace notes
{
class NotesCore;
}
namespace timeline
{
class Timeline;
}
} // namespace corvane::document::clip::core

namespace corvane::build::core
{

using HeadDurationResult = base::Result<HeadDuration, document::Source>;

// The core kind's answer; conservative: an unknown range or a flag decided by inputs counts as playing.
bool plays_nothing(const document::clip::core::AnyClipCore& core, HeadDurationContext& context);
// The core kind's head; a binding that names a source the clip does not hold fails with that source.
HeadDurationResult head_duration(const document::clip::core::AnyClipCore& core, HeadDurationContext& context);

// Whether the timeline plays nothing: no body, and every item, by start, starts at beat 0 and plays nothing
// itself; the first item that fails ends the walk, so later children are not asked.
bool all_items_pass(const document::clip::core::timeline::Timeline& timeline, HeadDurationContext& context);

// Head start, body start, body length and tail end of a notes core, in ticks.
struct NotesBounds
{
    std::int64_t head_start = 0;
    std::int64_t body_start = 0;
    std::int64_t body_length = 0;
    std::int64_t tail_end = 0;
    friend bool operator==(const NotesBounds&, const NotesBounds&) = default;
};
NotesBounds notes_bounds(const document::clip::core::notes::NotesCore& core);

} // namespace corvane::build::core
