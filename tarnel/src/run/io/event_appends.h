#pragma once
// A run of appends to one event buffer, with the buffer's cells held in the run instead of the shared cells.

#include "tarnel/src/run/io/event.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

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

    // The whole run of `count` events at window frames offsets[k] − base (wrapping in 32 bits, as the
    // callers' event by event subtraction does), when every one lies inside the window and the buffer has
    // room for all: they take the indices from the one returned on, in order, with the drops and the order
    // exactly as admit gives them one at a time. Otherwise nothing is admitted and the answer is
    // EventEnvelopeMut::rejected, for the caller to admit them one by one. One pass with no dependence
    // between events, so it runs in vector lanes: it writes the offsets beyond the count, which are scratch
    // until the count reaches them.
    std::size_t admit_all(const std::uint32_t* offsets, std::size_t count, std::uint32_t base) noexcept
    {
        const std::size_t first = cells_.count;
        if (count == 0)
            return first;
        if (count > envelope_.capacity - first)
            return EventEnvelopeMut::rejected;
        std::uint32_t* to = envelope_.offsets + first;
        const std::uint32_t origin = envelope_.origin;
        const std::uint32_t frames = envelope_.frames;
        std::uint32_t frame = offsets[0] - base;
        std::uint32_t outside = frame >= frames ? 1 : 0;
        to[0] = origin + frame;
        std::uint32_t falls = to[0] < last_ ? 1 : 0;
        // Four events at a time in vector lanes (the build's baseline instruction set has them; the compiler
        // does not vectorise a loop whose arrays may overlap at -O2), each compared with the one before it.
        std::size_t k = 1;
        Words4 outside_lanes{};
        Words4 falls_lanes{};
        for (; k + 4 <= count; k += 4)
        {
            Words4 current;
            Words4 previous;
            std::memcpy(&current, offsets + k, sizeof current);
            std::memcpy(&previous, offsets + k - 1, sizeof previous);
            const Words4 lane_frames = current - base;
            const Words4 lane_offsets = origin + lane_frames;
            outside_lanes |= reinterpret_cast<Words4>(lane_frames >= frames);
            falls_lanes |= reinterpret_cast<Words4>(lane_offsets < origin + (previous - base));
            std::memcpy(to + k, &lane_offsets, sizeof lane_offsets);
        }
        for (std::size_t l = 0; l < 4; ++l)
        {
            outside |= outside_lanes[l];
            falls |= falls_lanes[l];
        }
        for (; k < count; ++k)
        {
            frame = offsets[k] - base;
            const std::uint32_t offset = origin + frame;
            outside |= frame >= frames ? 1 : 0;
            falls |= offset < origin + (offsets[k - 1] - base) ? 1 : 0;
            to[k] = offset;
        }
        if (outside != 0)
            return EventEnvelopeMut::rejected;
        if (falls != 0)
            cells_.sorted = false;
        last_ = to[count - 1];
        cells_.count = first + count;
        return first;
    }

    // The events the buffer holds so far.
    std::size_t count() const noexcept { return cells_.count; }

private:
    typedef std::uint32_t Words4 __attribute__((vector_size(16)));

    EventEnvelopeMut envelope_;
    EventCells cells_;
    std::uint32_t last_;
};

} // namespace tarnel::run::io
