#pragma once
// The runner's side of the stream pool: the lanes, their claim words and the worker, owned for the runner's
// life. Voices claim lanes through the claim words (low half: slot index + 1, 0 unowned; high half: how often
// the lane was released); the runner releases a voice's lanes when it ends and resets the lanes a new program
// no longer plays. Made and dropped off the audio thread; the rest runs on the audio thread.

#include "wobrix/src/core/audio.h"
#include "wobrix/src/io/stream/pool/rt.h"

#include <cstddef>
#include <memory>
#include <span>

namespace corvane::run
{

using wobrix::io::stream::pool::StreamPool;

class StreamLanes
{
public:
    explicit StreamLanes(StreamPool pool) noexcept : pool_(std::move(pool)) {}

    // Audio thread. Releases every lane the slot's voice owns and resets it.
    void release_voice(std::size_t slot) noexcept;
    // Audio thread. For a new program's sources (sorted by address): resets every unowned lane and releases
    // and resets every owned lane that reads a source the program no longer has.
    void retain_sources(std::span<const std::shared_ptr<const wobrix::core::AudioBuffer>> sources) noexcept;
    // Audio thread. Tells the worker to drop whatever the lane reads, and lets go of its source.
    void reset(std::size_t lane) noexcept;

    StreamPool& pool() noexcept { return pool_; }
    std::size_t size() noexcept { return pool_.lanes().size(); }

private:
    StreamPool pool_;
};

} // namespace corvane::run
