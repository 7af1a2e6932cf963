// The update ring's credit under load: many voice life cycles and program swaps while the update callback
// reads only now and then. No report may be lost (the ring never overflows); swap reports arrive in build
// order, ending with the last build (a swap report still waiting for room gives way to the next swap's, which
// the runtime reads as covering both), and a voice's start report always follows its program's swap report.

#include "corvane/tests/run/runner_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <vector>

namespace corvane::run::testing
{
namespace run_credit_stress_test
{

// The update callback's side: takes every waiting record, gives credit back as it does, and checks the order.
struct Consumer
{
    void take(RunnerFixture& fixture)
    {
        for (RunnerUpdate& update : fixture.take_updates())
        {
            if (const auto* voice = update.get_if<updates::VoiceEvent>())
            {
                if (voice->event == VoiceEventKind::started)
                {
                    // The trigger key carries the generation the start was sent for.
                    order_kept = order_kept && voice->trigger_key == last_swap;
                    started.emplace(voice->serial, voice->trigger_key);
                }
                else
                {
                    order_kept = order_kept && started.count(voice->serial) == 1;
                    ++ended;
                    fixture.service().lifecycle_consumed->fetch_add(1, std::memory_order_release);
                }
                continue;
            }
            if (const auto* swapped = update.get_if<updates::ProgramSwapped>())
            {
                swaps.push_back(swapped->generation);
                last_swap = swapped->generation;
                if (!swapped->counted)
                    continue;
            }
            fixture.service().events_consumed->fetch_add(1, std::memory_order_release);
        }
    }

    std::map<VoiceId, std::uint64_t> started;
    std::uint64_t ended = 0;
    std::vector<std::uint64_t> swaps;
    std::uint64_t last_swap = 0;
    bool order_kept = true;
};

TEST(RunnerCredit, StalledUpdateReaderLosesNoReport)
{
    RunnerFixture fixture(small_config(4), 4, 4096, 4096);
    Consumer consumer;
    std::mt19937 random(42);
    std::uint64_t generation = 0;
    std::uint64_t expected_starts = 0;
    for (int round = 0; round < 4'000; ++round)
    {
        const int commands = 1 + static_cast<int>(random() % 3);
        for (int c = 0; c < commands; ++c)
        {
            const std::uint32_t roll = random() % 10;
            if (roll < 5 && generation > 0)
                fixture.send(start_command(random() % 4, generation, generation));
            else if (roll < 8)
                fixture.send(voice_command(voice_commands::Stop{static_cast<VoiceId>(1 + random() % 64)}));
            else
            {
                std::vector<KeptVoice> kept;
                for (int p = 0; p < 4; ++p)
                    kept.push_back({static_cast<std::uint32_t>(random() % 2), random() % 4});
                // Now and then a swap over a program the runner does not hold: it keeps no voice.
                const std::optional<std::uint64_t> previous =
                    generation == 0 ? std::nullopt
                                    : std::optional<std::uint64_t>(generation + random() % 5 / 4);
                ++generation;
                fixture.send(swap_command(previous, generation, generation, std::move(kept)));
            }
        }
        fixture.drain();
        const std::uint64_t before = fixture.runner().next_serial();
        expected_starts = before - 1;
        fixture.take_retired();
        const bool stalled = (round / 50) % 3 != 2;
        if (!stalled && random() % 2 == 0)
            consumer.take(fixture);
    }
    fixture.send(voice_command(voice_commands::StopAll{}));
    for (int round = 0; round < 4; ++round)
    {
        fixture.drain();
        consumer.take(fixture);
        fixture.flush_reports();
    }
    consumer.take(fixture);

    EXPECT_TRUE(consumer.order_kept);
    EXPECT_EQ(consumer.started.size(), expected_starts) << "every start was reported";
    EXPECT_EQ(consumer.ended, expected_starts) << "every end was reported";
    ASSERT_FALSE(consumer.swaps.empty());
    EXPECT_EQ(consumer.swaps.back(), generation) << "the last swap was reported";
    EXPECT_TRUE(std::is_sorted(consumer.swaps.begin(), consumer.swaps.end(), std::less_equal<>()))
        << "each swap once, in build order";
    EXPECT_GT(consumer.swaps.size(), generation / 4) << "most swaps found room or a life-cycle report";
    EXPECT_GT(expected_starts, 500u) << "the run exercised many life cycles";
}

} // namespace run_credit_stress_test
} // namespace corvane::run::testing
