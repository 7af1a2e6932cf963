#pragma once
// A voice slot of the runner: the playing voice (if any), its queued preview note events, the notes a preview
// voice holds and its voice params. Made off the audio thread with all its room; afterwards the audio
// thread's alone, and nothing in it grows.

#include "corvane/src/ops/run_host.h"
#include "corvane/src/run/commands.h"

#include "base/src/stop.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace corvane::run
{

// A list of at most N items kept inline; going past N stops with `full_message`.
template <class T, std::size_t N> class FixedList
{
public:
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    static constexpr std::size_t capacity() noexcept { return N; }
    std::span<const T> items() const noexcept { return {items_.data(), size_}; }
    const T& operator[](std::size_t i) const noexcept { return items_[i]; }

    void push(const T& item, const char* full_message) noexcept
    {
        base::check(size_ < N, full_message);
        items_[size_++] = item;
    }
    // Removes item i; the later items keep their order.
    void erase(std::size_t i) noexcept
    {
        for (std::size_t j = i + 1; j < size_; ++j)
            items_[j - 1] = items_[j];
        --size_;
    }
    // Removes item i; the last item takes its place.
    void swap_remove(std::size_t i) noexcept { items_[i] = items_[--size_]; }
    void clear() noexcept { size_ = 0; }

private:
    std::array<T, N> items_{};
    std::size_t size_ = 0;
};

using NoteEvent = ops::PreviewNoteEvent;
inline constexpr std::uint32_t note_on_event = 0;
inline constexpr std::uint32_t note_off_event = 1;

struct HeldNote
{
    std::uint32_t note_id = 0;
    float pitch = 0.0f;

    friend bool operator==(const HeldNote&, const HeldNote&) = default;
};

// One buffer's note rules bound the queue: at most 32 offs of held notes and 32 ons.
inline constexpr std::size_t slot_event_capacity = 64;
inline constexpr std::size_t held_note_capacity = 32;

struct Voice
{
    tarnel::run::RunState run_state;
    std::uint64_t pipeline = 0;       // in the current program
    std::uint64_t body_remaining = 0; // frames to the end of the body
    std::uint64_t trigger_key = 0;
    VoiceId serial = 0;
    bool preview = false; // started by a note on
    // The box its start brought for its failure's error; its failed report takes it.
    std::unique_ptr<tarnel::run::RunError> error_box = nullptr;
    // Lent to every run of the voice. A failure ends the voice, so a used reserve retires with it and is
    // never refilled.
    std::unique_ptr<tarnel::run::FailureReserve> failure_reserve = nullptr;
};

struct VoiceSlot
{
    FixedList<NoteEvent, slot_event_capacity> events; // for the voice's next block
    FixedList<HeldNote, held_note_capacity> held_notes;
    std::optional<Voice> voice; // none while the slot is free
    std::vector<AtomValue> voice_params;

    // Audio thread. Lets go of a held note: a note on still queued is taken back, else a note off is queued.
    void note_off(std::uint32_t note_id) noexcept;
};

// Off the audio thread. A free slot with `voice_params` params, each the 32-bit float 0.0.
VoiceSlot new_voice_slot(std::uint64_t voice_params);

} // namespace corvane::run
