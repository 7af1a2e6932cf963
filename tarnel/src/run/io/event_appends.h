#pragma once
// A run of appends to one event buffer, with the buffer's cells held in the run instead of the shared cells.

#include "tarnel/src/run/io/event.h"

#include <cstddef>
#include <cstdint>

namespace tarnel::run::io
{

// Audio thread. Appends events to one buffer by its envelope's rule (EventEnvelopeMut::admit), with the
// count, the drops and the order kept here and written back to the buffer's cells when the run ends. Appended
// through the shared cells, each event waits on the store of the one before it to learn its index; held here
// they stay in registers. While a run lives nothing else may read or write the buffer.
class EventAppends
{
public:
    explicit EventAppends(const EventEnvelopeMut& envelope) noexcept
        : envelope_(envelope), cells_(*envelope.cells),
          last_(cells_.count > 0 ? envelope.offsets[cells_.count - 1] : 0)
    {
    }
    EventAppends(const EventAppends&) = delete;
    EventAppends& operator=(const EventAppends&) = delete;
    ~EventAppends() { *envelope_.cells = cells_; }

    // The index the payload of an event at window frame `frame` goes to, or EventEnvelopeMut::rejected, as
    // EventEnvelopeMut::admit gives them.
    std::size_t admit(std::size_t frame) noexcept
    {
        if (frame >= envelope_.frames)
            return EventEnvelopeMut::rejected;
        const std::size_t index = cells_.count;
        if (index >= envelope_.capacity)
        {
            ++cells_.dropped;
            return EventEnvelopeMut::rejected;
        }
        const std::uint32_t offset = envelope_.origin + static_cast<std::uint32_t>(frame);
        // `last_` is the offset at index - 1 (only this run appends), or 0 before the first, which no offset
        // is below.
        if (offset < last_)
            cells_.sorted = false;
        envelope_.offsets[index] = offset;
        last_ = offset;
        cells_.count = index + 1;
        return index;
    }

    // The events the buffer holds so far.
    std::size_t count() const noexcept { return cells_.count; }

private:
    EventEnvelopeMut envelope_;
    EventCells cells_;
    std::uint32_t last_;
};

} // namespace tarnel::run::io
