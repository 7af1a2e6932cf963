// The runner's stream lanes: a voice's end releases and resets the lanes it owns; a new program resets the
// unowned lanes and takes back owned lanes whose source it no longer plays.

#include "corvane/src/run/stream_lanes.h"

#include "base/testing/alloc_counter.h"
#include "wobrix/src/io/format/decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane::run
{
namespace run_stream_lanes_test
{

using wobrix::io::stream::pool::claim_lane;
using Buffer = std::shared_ptr<const wobrix::core::AudioBuffer>;

// A claim word as these tests read it: the low 32 bits hold the owning slot plus one, 0 meaning
// unowned, and the bits above count releases. Slot 0's claim reads 1, slot 2's reads 3, and a lane
// released once and free again reads 2^32.
constexpr std::uint64_t released_once = std::uint64_t{1} << 32;
const wobrix::core::AssetId asset{base::Uuid({1, 2, 3, 4, 5, 6, 0x47, 8, 0x89, 10, 11, 12, 13, 14, 15, 16})};

// A stream pool for tests, with its worker kept beside it but never run, so lanes change only
// through the calls a test makes.
struct Lanes
{
    explicit Lanes(std::size_t count)
    {
        auto [made_pool, made_worker] =
            StreamPool::make_without_thread(count, wobrix::io::format::platform_decoder());
        lanes.emplace(std::move(made_pool));
        worker.emplace(std::move(made_worker));
    }

    // Claims lane `index` (the next free one) for the voice of `slot`, playing from `head` if given.
    void claim(std::size_t index, std::uint32_t slot, const Buffer& head)
    {
        // The pool picks the lane and `index` only checks its choice, so tests have to claim lanes
        // in ascending order.
        const auto claim = claim_lane(lanes->pool().claim_words(), slot);
        // A fatal assertion leaves only this helper, not the calling test, which goes on with its
        // remaining steps.
        ASSERT_TRUE(claim.has_value());
        ASSERT_EQ(claim->index, index);
        ASSERT_FALSE(lanes->pool().lanes()[index].request(asset, 0, head));
    }
    std::uint64_t word(std::size_t lane) { return lanes->pool().claim_words()[lane].load(); }
    // Gives a bare address for comparing; it keeps no block alive.
    const wobrix::core::AudioBuffer* source(std::size_t lane)
    {
        return lanes->pool().lanes()[lane].head_block().get();
    }

    // Members are destroyed in reverse order, so the lanes go before the worker.
    std::optional<wobrix::io::stream::pool::StreamWorker> worker;
    std::optional<StreamLanes> lanes;
};

// Every call makes a separate buffer, because the tests tell sources apart by address.
Buffer block()
{
    return std::make_shared<const wobrix::core::AudioBuffer>(1, 8);
}

// Slot 1 owns lanes 0 and 2 and slot 0 owns the lane between them, so a release that stopped at
// the first match or ran over a range would show.
TEST(StreamLanes, EndedVoiceReleasesAndResetsOnlyItsLanes)
{
    Lanes lanes(3);
    const Buffer a = block(), b = block();
    lanes.claim(0, 1, a);
    lanes.claim(1, 0, b);
    lanes.claim(2, 1, nullptr);
    {
        vessik_testing::ScopedForbidAllocation no_allocation;
        vessik_testing::ScopedForbidDeallocation no_free;
        // The guards surround this call alone. Dropping lane 0's source frees nothing, since the
        // local `a` still owns the block.
        lanes.lanes->release_voice(1);
    }
    EXPECT_EQ(lanes.word(0), released_once);
    EXPECT_EQ(lanes.word(2), released_once);
    EXPECT_EQ(lanes.source(0), nullptr) << "the reset lane let go of its source";
    // Lane 2 was claimed without a head block, so its activity, not its source, has to show the
    // reset.
    EXPECT_FALSE(lanes.lanes->pool().lanes()[2].is_active());
    EXPECT_EQ(lanes.word(1), 1u) << "slot 0's lane stays claimed";
    EXPECT_EQ(lanes.source(1), b.get());
    EXPECT_TRUE(lanes.lanes->pool().lanes()[1].is_active());
}

// One lane per case: 0 unowned but still active, 1 owned without a source, 2 owned with a source
// the program keeps, 3 owned with a source it lacks.
TEST(StreamLanes, NewProgramKeepsOnlyTheOwnedLanesOfItsSources)
{
    Lanes lanes(4);
    const Buffer kept = block(), gone = block(), other = block(), unowned = block();
    lanes.claim(0, 9, unowned);
    lanes.claim(1, 1, nullptr);
    lanes.claim(2, 2, kept);
    lanes.claim(3, 3, gone);
    // Lane 0's owner lets go of its claim without resetting the lane.
    ASSERT_TRUE(
        wobrix::io::stream::pool::release_lane(lanes.lanes->pool().claim_words(), {0, lanes.word(0)}));

    // `other` belongs to the program although no lane plays it, so the list holds more than the
    // lanes' own sources.
    std::vector<Buffer> sources{kept, other};
    // The list is handed over in address order. std::less gives a total order even for pointers to
    // unrelated objects, which a plain < does not promise.
    std::sort(sources.begin(), sources.end(),
              [](const Buffer& x, const Buffer& y) { return std::less<>()(x.get(), y.get()); });
    {
        vessik_testing::ScopedForbidAllocation no_allocation;
        vessik_testing::ScopedForbidDeallocation no_free;
        // The locals `gone` and `unowned` keep their blocks alive, so letting go of them here
        // stays free of deallocation.
        lanes.lanes->retain_sources(sources);
    }
    EXPECT_FALSE(lanes.lanes->pool().lanes()[0].is_active()) << "an unowned lane is reset";
    EXPECT_EQ(lanes.source(0), nullptr);
    EXPECT_EQ(lanes.word(1), 2u) << "an owned lane without a source is left alone";
    EXPECT_TRUE(lanes.lanes->pool().lanes()[1].is_active());
    EXPECT_EQ(lanes.word(2), 3u) << "an owned lane of a kept source is left alone";
    EXPECT_EQ(lanes.source(2), kept.get());
    EXPECT_EQ(lanes.word(3), released_once) << "a source the program lacks is taken back";
    EXPECT_EQ(lanes.source(3), nullptr);
}

} // namespace run_stream_lanes_test
} // namespace corvane::run
