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
        // Member by member: a copy of the whole cells reads the flag with its padding as one word, which
        // waits for the store of the flag alone (as emptying the cells makes) to retire.
        : envelope_(envelope), cells_{envelope.cells->count, envelope.cells->dropped, envelope.cells->sorted},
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
        const std::uint32_t shift = origin - base; // offset = offsets[k] + shift, wrapping
        // Runs come from sealed views, so their frames rarely decrease, and frames that do not need no check
        // of their own against the window or each other: see below.
        const auto [falls, last_frame] = write_offsets(offsets, count, base, shift, to);
        if (falls)
            return settle_unordered(offsets, count, base);
        // With no frame below the one before, the last is the highest, and the offsets fall only where the
        // origin's arithmetic wraps, which leaves the last offset below the first.
        if (last_frame >= envelope_.frames)
            return EventEnvelopeMut::rejected;
        const std::uint32_t first_offset = offsets[0] + shift;
        const std::uint32_t last_offset = last_frame + origin;
        if (first_offset < last_ || last_offset < first_offset)
            cells_.sorted = false;
        last_ = last_offset;
        cells_.count = first + count;
        return first;
    }

    // The events the buffer holds so far.
    std::size_t count() const noexcept { return cells_.count; }

private:
    typedef std::uint32_t Words4 __attribute__((vector_size(16)));
    typedef std::int32_t Lanes4 __attribute__((vector_size(16)));
    typedef std::uint64_t Words2 __attribute__((vector_size(16)));
    static constexpr std::uint32_t sign_bit = 0x80000000;

    struct Written
    {
        bool falls = false; // some frame is below the one before it
        std::uint32_t last_frame = 0;
    };

    // Writes offsets[k] + shift for the run to `to`, and finds whether its frames offsets[k] − base ever
    // decrease. Four events at a time in vector lanes (the build's baseline instruction set has them; the
    // compiler does not vectorise a loop whose arrays may overlap at -O2), each compared with the one before
    // it: the group moved one event back, the last of the group before moved in. The lanes compare signed
    // only, so the frames have their sign bit flipped, folded into the constant added.
    static Written write_offsets(const std::uint32_t* offsets, std::size_t count, std::uint32_t base,
                                 std::uint32_t shift, std::uint32_t* to) noexcept
    {
        const Words4 frame_flip = Words4{} + (sign_bit - base);
        Lanes4 previous = Lanes4{} + static_cast<std::int32_t>((offsets[0] - base) ^ sign_bit);
        Lanes4 falls_lanes{};
        std::size_t k = 0;
        for (; k + 4 <= count; k += 4)
        {
            const Words4 current = load_four(offsets + k);
            const Words4 lane_offsets = current + shift;
            std::memcpy(to + k, &lane_offsets, sizeof lane_offsets);
            const Lanes4 frames = reinterpret_cast<Lanes4>(current + frame_flip);
            falls_lanes |= frames < one_back(previous, frames);
            previous = frames;
        }
        // The lanes as two words: fewer moves out of the vector than four lanes.
        const Words2 falls_halves = reinterpret_cast<Words2>(falls_lanes);
        std::uint64_t falls = falls_halves[0] | falls_halves[1];
        std::uint32_t last_frame = static_cast<std::uint32_t>(previous[3]) ^ sign_bit;
        for (; k < count; ++k)
        {
            const std::uint32_t frame = offsets[k] - base;
            falls |= frame < last_frame ? 1 : 0;
            to[k] = offsets[k] + shift;
            last_frame = frame;
        }
        return {falls != 0, last_frame};
    }

    // The rest of admit_all for a run whose frames fall somewhere, its offsets written: the window and the
    // order checked event by event.
    std::size_t settle_unordered(const std::uint32_t* offsets, std::size_t count, std::uint32_t base) noexcept
    {
        std::uint32_t before = last_;
        bool sorted = true;
        for (std::size_t k = 0; k < count; ++k)
        {
            const std::uint32_t frame = offsets[k] - base;
            if (frame >= envelope_.frames)
                return EventEnvelopeMut::rejected;
            const std::uint32_t offset = frame + envelope_.origin;
            sorted = sorted && offset >= before;
            before = offset;
        }
        if (!sorted)
            cells_.sorted = false;
        last_ = before;
        const std::size_t first = cells_.count;
        cells_.count = first + count;
        return first;
    }

    static Words4 load_four(const std::uint32_t* words) noexcept
    {
        Words4 four;
        std::memcpy(&four, words, sizeof four);
        return four;
    }
    // {before[3], current[0], current[1], current[2]}, in two steps: asked for in one, the compiler makes
    // six instructions of the baseline set rather than two.
    static Lanes4 one_back(const Lanes4& before, const Lanes4& current) noexcept
    {
        const Lanes4 ends = __builtin_shufflevector(before, current, 3, 3, 4, 4);
        return __builtin_shufflevector(ends, current, 0, 2, 5, 6);
    }

    EventEnvelopeMut envelope_;
    EventCells cells_;
    std::uint32_t last_;
};

} // namespace tarnel::run::io
