/*
 * Exercises the two ends of a fixed-capacity ring, from a single thread and from two. Values go in
 * through push, or through write_chunk, filling the slots and commit_write; they come out through
 * pop, drop, or read_chunk and commit_read. A chunk is a claim on slots that the other end notices
 * once it is committed, so each commit has to follow its chunk call with a count the chunk covers.
 * Further tests pin down ownership of moved values, the absence of allocation while the ends are
 * used, and how each end learns that the other has gone.
 */
#include "base/testing/stop_pattern.h"
#include "wobrix/src/core/spsc_ring.h"

#include "base/testing/alloc_counter.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace core_spsc_ring_test
{

using wobrix::core::make_spsc_ring;
using wobrix::core::RingChunk;

TEST(SpscRing, ChunksWrapInTwoPartsAndKeepOrder)
{
    auto [producer, consumer] = make_spsc_ring<int>(5);
    // Pushing and dropping three values leaves the ring empty but moves both positions to slot 3,
    // so the four-slot write below has to run over the end.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(producer.push(i));
    EXPECT_EQ(consumer.drop(3), 3u);

    RingChunk<int> write;
    ASSERT_TRUE(producer.write_chunk(4, write)); // slots 3,4 then 0,1
    EXPECT_EQ(write.first.size(), 2u);
    EXPECT_EQ(write.second.size(), 2u);
    // One index runs across both parts: with two slots in each, 0 and 1 land in the first part, 2
    // and 3 in the second.
    for (int i = 0; i < 4; ++i)
        write[i] = 10 + i;
    EXPECT_EQ(consumer.available(), 0u) << "nothing is visible before the commit";
    producer.commit_write(4);

    RingChunk<const int> read;
    ASSERT_TRUE(consumer.read_chunk(4, read));
    std::vector<int> seen;
    for (size_t i = 0; i < read.size(); ++i)
        seen.push_back(read[i]);
    EXPECT_EQ(seen, (std::vector<int>{10, 11, 12, 13}));
    consumer.commit_read(4);
    EXPECT_EQ(producer.free_slots(), 5u);
}

TEST(SpscRing, RefusesWhatDoesNotFit)
{
    auto [producer, consumer] = make_spsc_ring<int>(3);
    RingChunk<int> write;
    // Four slots can't fit a capacity of three even while the ring is empty.
    EXPECT_FALSE(producer.write_chunk(4, write));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(producer.push(i));
    EXPECT_FALSE(producer.push(3));
    RingChunk<const int> read;
    // A read chunk is all or nothing: three values are waiting, four are asked for, and none are
    // handed out.
    EXPECT_FALSE(consumer.read_chunk(4, read));
    int value = -1;
    ASSERT_TRUE(consumer.pop(value));
    EXPECT_EQ(value, 0);
    // The pop freed one slot, so the value refused above now fits.
    EXPECT_TRUE(producer.push(3));
    // Unlike read_chunk, drop takes what there is: asked for ten, it discards the three left (1,
    // 2, 3) and returns that count.
    EXPECT_EQ(consumer.drop(10), 3u);
    EXPECT_FALSE(consumer.pop(value));
}

TEST(SpscRing, EachEndSeesTheOtherGo)
{
    auto [producer, consumer] = make_spsc_ring<float>(4);
    EXPECT_FALSE(producer.is_abandoned());
    EXPECT_FALSE(consumer.is_abandoned());
    {
        // The end moves into a local that dies with the block. The moved-from producer outside is
        // still in scope, so it must not count as a live end.
        auto gone = std::move(producer);
    }
    EXPECT_TRUE(consumer.is_abandoned());
    EXPECT_EQ(consumer.available(), 0u);

    auto [producer2, consumer2] = make_spsc_ring<float>(4);
    // Assigning an empty end lets go of the old one at once, without waiting for the scope to
    // close.
    consumer2 = {};
    EXPECT_TRUE(producer2.is_abandoned());
}

TEST(SpscRing, EndsNeverAllocate)
{
    auto [producer, consumer] = make_spsc_ring<double>(64);
    // Declared after the ring, so building the ring may allocate while each call below may not.
    vessik_testing::ScopedForbidAllocation forbid;
    RingChunk<double> write;
    ASSERT_TRUE(producer.write_chunk(40, write));
    producer.commit_write(40);
    RingChunk<const double> read;
    ASSERT_TRUE(consumer.read_chunk(40, read));
    consumer.commit_read(40);
    EXPECT_EQ(producer.free_slots(), 64u);
}

// Two threads pass a counting sequence through a small ring in uneven chunks; every value arrives once, in
// order.
TEST(SpscRing, TwoThreadsPassEveryValueInOrder)
{
    constexpr std::uint32_t total = 200000;
    auto [producer, consumer] = make_spsc_ring<std::uint32_t>(97);
    // The producer is named in the capture list because C++17 lambdas can't capture a structured
    // binding implicitly. It is held by reference, so the thread must be joined before this
    // function returns.
    std::thread writer(
        [&, &producer = producer]
        {
            std::uint32_t next = 0;
            while (next < total)
            {
                // Chunks run from 1 to 13 values, cut to what remains. Starting at 0 the sizes go
                // 1, 2, 4, 8, 3, so chunks keep meeting the end of the 97 slots at different
                // places.
                std::size_t n = std::min<std::size_t>(1 + next % 13, total - next);
                RingChunk<std::uint32_t> chunk;
                if (!producer.write_chunk(n, chunk))
                {
                    // Nothing has been taken from next yet, so the retry asks for the same chunk
                    // again.
                    std::this_thread::yield();
                    continue;
                }
                for (std::size_t i = 0; i < n; ++i)
                    chunk[i] = next++;
                producer.commit_write(n);
            }
        });
    std::uint32_t expected = 0;
    bool in_order = true;
    while (expected < total)
    {
        // Capped by what is available, so the read below must succeed: this thread alone removes
        // values, and the writer can only add more in between.
        std::size_t n = std::min<std::size_t>(consumer.available(), 1 + expected % 7);
        if (n == 0)
        {
            std::this_thread::yield();
            continue;
        }
        RingChunk<const std::uint32_t> chunk;
        ASSERT_TRUE(consumer.read_chunk(n, chunk));
        for (std::size_t i = 0; i < n; ++i)
            in_order = in_order && chunk[i] == expected++;
        consumer.commit_read(n);
    }
    // After the join no write is pending, so the final count of zero also rules out surplus
    // values.
    writer.join();
    EXPECT_TRUE(in_order);
    EXPECT_EQ(consumer.available(), 0u);
}

TEST(SpscRing, MovesOwningValuesInAndOut)
{
    auto [producer, consumer] = make_spsc_ring<std::unique_ptr<int>>(2);
    auto one = std::make_unique<int>(1);
    auto two = std::make_unique<int>(2);
    auto three = std::make_unique<int>(3);
    ASSERT_TRUE(producer.push(std::move(one)));
    ASSERT_TRUE(producer.push(std::move(two)));
    EXPECT_EQ(one, nullptr);
    // std::move is just a cast; the pointer changes hands when a slot takes it. With both slots
    // full, three keeps its value and can be sent again below.
    EXPECT_FALSE(producer.push(std::move(three)));
    ASSERT_NE(three, nullptr) << "a refused value stays with its sender";

    std::unique_ptr<int> out;
    ASSERT_TRUE(consumer.pop(out));
    EXPECT_EQ(*out, 1);
    ASSERT_TRUE(producer.push(std::move(three)));
    ASSERT_TRUE(consumer.pop(out));
    EXPECT_EQ(*out, 2);
    ASSERT_TRUE(consumer.pop(out));
    EXPECT_EQ(*out, 3);
    EXPECT_FALSE(consumer.pop(out));
}

// However the consumer lets go of a value (pop, read and commit, drop), the slot is empty afterwards: the
// consumer's thread holds the last reference, never the slot the producer writes next.
TEST(SpscRing, ConsumerLeavesEverySlotItReadEmpty)
{
    auto shared = std::make_shared<int>(7);
    auto [producer, consumer] = make_spsc_ring<std::shared_ptr<int>>(4);
    // Three values a round through four slots shift the start each time: slots 0 to 2, then 3, 0,
    // 1, then 2, 3, 0. Later rounds therefore reuse slots that earlier ones emptied.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        // Three copies in the ring plus the local one make a count of four; each way of consuming
        // below then takes away one.
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(producer.push(std::shared_ptr<int>(shared)));
        EXPECT_EQ(shared.use_count(), 4);
        std::shared_ptr<int> popped;
        ASSERT_TRUE(consumer.pop(popped));
        // Without the reset, popped would still hold its reference and the count would stay at
        // four.
        popped.reset();
        EXPECT_EQ(shared.use_count(), 3) << "pop moves the value out";
        RingChunk<const std::shared_ptr<int>> chunk;
        ASSERT_TRUE(consumer.read_chunk(1, chunk));
        EXPECT_EQ(chunk[0], shared);
        consumer.commit_read(1);
        EXPECT_EQ(shared.use_count(), 2) << "a committed read empties its slot";
        EXPECT_EQ(consumer.drop(5), 1u);
        EXPECT_EQ(shared.use_count(), 1) << "a drop empties its slot";
    }
    // One value stays in the ring unread while both ends go, consumer first. The count is checked
    // after the second has gone.
    ASSERT_TRUE(producer.push(std::shared_ptr<int>(shared)));
    {
        auto ends = std::move(consumer);
    }
    {
        auto ends = std::move(producer);
    }
    EXPECT_EQ(shared.use_count(), 1) << "the last end to go destroys what is left";
}

TEST(SpscRing, MovingOwningValuesNeverAllocates)
{
    auto [producer, consumer] = make_spsc_ring<std::unique_ptr<int>>(8);
    std::vector<std::unique_ptr<int>> values;
    for (int i = 0; i < 8; ++i)
        values.push_back(std::make_unique<int>(i));
    // Both vectors are filled and sized before the guard starts, leaving nothing but moves of
    // existing pointers inside it.
    std::vector<std::unique_ptr<int>> out(8);
    {
        vessik_testing::ScopedForbidAllocation forbid;
        for (auto& value : values)
            ASSERT_TRUE(producer.push(std::move(value)));
        for (auto& value : out)
            ASSERT_TRUE(consumer.pop(value));
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(*out[i], i);
}

// Owning values passed between two threads arrive once each, in order, and what the consumer does not take
// dies with it.
TEST(SpscRing, TwoThreadsPassOwningValuesInOrder)
{
    constexpr std::uint32_t total = 50000;
    auto [producer, consumer] = make_spsc_ring<std::unique_ptr<std::uint32_t>>(31);
    std::thread writer(
        [&, &producer = producer]
        {
            for (std::uint32_t next = 0; next < total;)
            {
                // Allocated once per number. The retry loop depends on a refused push leaving
                // value untouched; otherwise the next attempt would send a null pointer.
                auto value = std::make_unique<std::uint32_t>(next);
                while (!producer.push(std::move(value)))
                    std::this_thread::yield();
                ++next;
            }
        });
    std::uint32_t expected = 0;
    bool in_order = true;
    std::unique_ptr<std::uint32_t> value;
    while (expected < total)
    {
        if (!consumer.pop(value))
        {
            std::this_thread::yield();
            continue;
        }
        in_order = in_order && value && *value == expected++;
    }
    writer.join();
    EXPECT_TRUE(in_order);
}

TEST(SpscRingDeathTest, MisuseStops)
{
    // EXPECT_DEATH runs its statement in a child process and matches the message it leaves, so the
    // stop doesn't end the test run.
    EXPECT_DEATH(make_spsc_ring<int>(0),
                 vessik_testing::stop_pattern("a ring needs a capacity of at least one"));
    auto read_past_end = []
    {
        auto ends = make_spsc_ring<int>(4);
        (void)ends.first.push(1);
        (void)ends.second.available();
        // One value was written and two are committed as read, which must stop the process before
        // the read position passes the write position.
        ends.second.commit_read(2);
    };
    EXPECT_DEATH(read_past_end(), vessik_testing::stop_pattern("ring read past the written values"));
}

} // namespace core_spsc_ring_test
