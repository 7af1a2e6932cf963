#pragma once
// A stream pool whose worker passes run by hand on the test thread, so that tests decide exactly when the
// worker answers. Test thread only.

#include "base/testing/alloc_counter.h"
#include "wobrix/src/io/stream/pool/rt.h"
#include "wobrix/tests/io/stream/pool/pool_fakes.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace wobrix::io::stream::pool::testing
{

class ManualPool
{
public:
    explicit ManualPool(std::size_t lanes = 1, const format::DecoderBackend* decoder = nullptr)
    {
        auto [made_pool, made_worker] = StreamPool::make_without_thread(lanes, decoder ? *decoder : backend_);
        pool_.emplace(std::move(made_pool));
        worker_.emplace(std::move(made_worker));
    }

    StreamPool& pool() { return *pool_; }
    StreamWorker& worker() { return *worker_; }
    StreamLane& lane(std::size_t i = 0) { return pool_->lanes()[i]; }
    void pass() { worker_->run_pass(); }
    // Drops the worker's side of every lane, as a worker thread does when it exits.
    void end_worker() { worker_.reset(); }

    void install(StreamResolver resolver)
    {
        vessik_testing::ScopedForbidAllocation no_allocation;
        ASSERT_TRUE(pool_->try_install_resolver_rt(resolver));
    }

private:
    CarriedAudioBackend backend_;
    std::optional<StreamPool> pool_;
    std::optional<StreamWorker> worker_;
};

struct Played
{
    Planar audio;
    ReadResult last; // the read that ended the play
    int reads = 0;
};

// Reads the lane in `block`-frame blocks, running a worker pass after every short read, until it reports
// ended or failed (or `max_frames` frames came). Every lane call runs without allocating.
inline Played play(ManualPool& manual, std::size_t channels, std::size_t block = 128,
                   std::size_t max_frames = SIZE_MAX, std::size_t lane = 0)
{
    Played played;
    played.audio.resize(channels);
    core::AudioBuffer buffer(channels, block);
    for (int idle = 0; idle < 10'000 && frame_count(played.audio) < max_frames;)
    {
        ReadResult read;
        {
            vessik_testing::ScopedForbidAllocation no_allocation;
            read = manual.lane(lane).read_into(buffer.whole());
        }
        ++played.reads;
        for (std::size_t c = 0; c < channels; ++c)
            played.audio[c].insert(played.audio[c].end(), buffer.channel(c).begin(),
                                   buffer.channel(c).begin() + static_cast<std::ptrdiff_t>(read.frames));
        played.last = read;
        if (read.ended || read.failed)
            return played;
        if (read.frames < block)
        {
            manual.pass();
            ++idle;
        }
    }
    return played;
}

// "" when equal, else where the two first differ.
inline std::string first_difference(const Planar& got, const Planar& expected)
{
    if (got.size() != expected.size())
        return "channels " + std::to_string(got.size()) + " vs " + std::to_string(expected.size());
    for (std::size_t c = 0; c < got.size(); ++c)
    {
        const std::size_t n = std::min(got[c].size(), expected[c].size());
        for (std::size_t f = 0; f < n; ++f)
            if (got[c][f] != expected[c][f]) // bit-equality is the point: both run the same arithmetic
                return "channel " + std::to_string(c) + " frame " + std::to_string(f);
        if (got[c].size() != expected[c].size())
            return "frames " + std::to_string(got[c].size()) + " vs " + std::to_string(expected[c].size());
    }
    return "";
}

} // namespace wobrix::io::stream::pool::testing
