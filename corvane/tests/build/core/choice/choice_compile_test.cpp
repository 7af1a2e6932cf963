// The choice core run on the machine over audio options on the engine's audio processor: the weighted draw
// across many trigger keys, a choice with no positive weight, a selection out of range, a selection changed
// after the start with and without a reset of the clip's key, and what it binds by its number of options.

#include "corvane/src/build/core/shared_pieces.h"
#include "corvane/src/build/naming.h"
#include "corvane/src/document/clip/core/any_clip_core.h"
#include "corvane/tests/build/core/support/container_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace build_core_choice_choice_compile_test
{

using namespace corvane_test;
using corvane::document::InstanceId;
using corvane::document::clip::core::AnyClipCore;
using corvane::document::clip::core::choice::ChoiceCore;
using corvane::document::clip::core::choice::ChoiceMode;
using corvane::document::data_type::ChannelLayout;
using corvane::document::data_type::ChannelType;

// Compiles choices of zero to three audio options, runs them, and compares the reported pick with
// what is heard. options_setting and choice_of take the same leading ids of option_ids, so the
// children and the core describe the same options; compile_container joins them and the module is
// then run block by block. In a run's results stream 0 is the choice's tail, uniform 1 its stage,
// and stream 2 + k the output of option k. Each option has its own output and its own range of
// sample values, so a wrong pick shows up in the samples as well as in the probe.
const ChannelType stereo = ChannelType::audio(ChannelLayout::stereo);
// The ids differ only in their last argument. Their number is the upper limit for the options a
// test may ask for.
const std::vector<InstanceId> option_ids = {instance_with(0x0a0b0c0d0e0f1011ull, 0x61),
                                            instance_with(0x0a0b0c0d0e0f1011ull, 0x62),
                                            instance_with(0x0a0b0c0d0e0f1011ull, 0x63)};

// Copies the voice path into a vector so that it can be compared directly with the path of a run
// event.
std::vector<tarnel::hir::OriginItem> path_of(const InstanceId& instance)
{
    const tarnel::hir::Origin origin = corvane::build::core::instance_voice_path(instance);
    return {origin.begin(), origin.end()};
}

// Gives the same id on each call. The setting, the reset key and the expected probe clip are all
// derived from it, and a reset reaches the choice only while they agree.
corvane::document::ClipId choice_clip()
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = 0xc4;
    bytes[15] = 0x19;
    return corvane::document::ClipId{base::Uuid(bytes)};
}

ChoiceMode random_mode()
{
    return ChoiceMode{ChoiceMode::Random{0x5eed5eedull}};
}

ChoiceCore choice_of(std::size_t options, ChoiceMode mode)
{
    // Takes the first ids, so options must not exceed the size of option_ids; 0 gives a choice
    // without options.
    return ChoiceCore{std::vector<InstanceId>(option_ids.begin(), option_ids.begin() + options), mode};
}

// Option k plays [4000k, 4000k + 200) of the numbered buffer from frame 10 (the runs start 10 frames before
// the body), its tail from frame 110; option k feeds stereo output k.
ContainerSetting options_setting(std::size_t options, bool probes)
{
    ContainerSetting setting;
    setting.clip = choice_clip();
    setting.probes = probes;
    // One output per option, so an option that should be silent can be checked apart from the one
    // that plays.
    setting.outputs = std::vector<ChannelType>(options, stereo);
    for (std::size_t k = 0; k < options; ++k)
    {
        const auto from = static_cast<std::int64_t>(4000 * k);
        // For k = 1 the positions are 4000, 4000, 4100 and 4200, and the child feeds output 1.
        setting.children.push_back(audio_child(option_ids[k], {from, from, from + 100, from + 200}, k));
    }
    return setting;
}

// What option k gives at frame f on channel c.
float option_sample(std::size_t k, std::size_t f, std::size_t c)
{
    if (k >= 3)
        return 0.0f;
    // The added 1 keeps the first sample away from zero, so it can be told from silence. Option 1
    // at frame 10 on channel 1 gives 1000 + 4000 + 0 + 1 = 5001. Channels lie 1000 apart and
    // options 4000, both more than the 200 frames played, so no two options or channels share a
    // value.
    return f >= 10 && f < 210 ? static_cast<float>(c * 1000 + 4000 * k + f - 10 + 1) : 0.0f;
}

// Collects the probe's payloads in event order. Codes from 1024 on are taken as probe events and
// lower ones are skipped; these containers have a single probe, so another code in that range
// fails the test. A missing payload becomes -100, which stays distinct from the -1 reported when
// no option is picked.
std::vector<std::int64_t> probe_payloads(const CoreRun& run)
{
    std::vector<std::int64_t> payloads;
    for (const RunEvent& event : run.events)
        if (event.code >= 1024)
        {
            EXPECT_EQ(event.code, 1024);
            payloads.push_back(event.payload.value_or(-100));
        }
    return payloads;
}

// The option picked for each trigger key, from the first block's probe; -100 where none was reported.
std::vector<std::int64_t> picks_of(const ContainerModule& built, const std::vector<std::int64_t>& triggers)
{
    CoreRunSetting setting;
    // Places the start of the run 10 frames before the body, as the options' frame numbers assume.
    setting.body_dist = 10.0f;
    const std::vector<std::vector<RunEvent>> events =
        built.module->first_block_events(container_parent_function, built.outputs, 1, setting, triggers);
    EXPECT_EQ(events.size(), triggers.size());
    std::vector<std::int64_t> picks;
    for (const std::vector<RunEvent>& block : events)
    {
        // Only the events are filled in, since probe_payloads reads nothing else from a run.
        CoreRun run;
        run.events = block;
        const std::vector<std::int64_t> payloads = probe_payloads(run);
        picks.push_back(payloads.empty() ? -100 : payloads.front());
    }
    return picks;
}

// Draws a pick for 20000 trigger keys and compares the share of each option with its weight, then
// repeats some of the keys to show that a pick depends on the key and not on earlier draws.
TEST(ChoiceCompile, WeightedDrawFollowsTheWeightsAndIsAFunctionOfTheKeys)
{
    struct Case
    {
        const char* name;
        std::vector<float> weights;
        // The share is the option's weight over the sum of the positive weights: weights 1 and 3
        // give 1/4 and 3/4.
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"weights 1 and 3", {1.0f, 3.0f}, {0.25, 0.75}},
        {"a zero weight first", {0.0f, 1.0f, 3.0f}, {0.0, 0.25, 0.75}},
        {"a zero weight between", {2.0f, 0.0f, 2.0f}, {0.5, 0.0, 0.5}},
        {"a zero weight last", {1.0f, 1.0f, 0.0f}, {0.5, 0.5, 0.0}},
        {"a negative weight counts as zero", {-4.0f, 1.0f}, {0.0, 1.0}},
    };
    std::vector<std::int64_t> triggers;
    for (std::int64_t key = 0; key < 20000; ++key)
        triggers.push_back(key * 7919 + 3);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ContainerSetting setting = options_setting(c.weights.size(), true);
        setting.weights = c.weights;
        const ContainerModule built =
            compile_container(AnyClipCore(choice_of(c.weights.size(), random_mode())), setting);
        ASSERT_TRUE(built.module);
        const std::vector<std::int64_t> picks = picks_of(built, triggers);
        ASSERT_EQ(picks.size(), triggers.size());
        std::vector<std::size_t> counts(c.weights.size(), 0);
        for (const std::int64_t pick : picks)
        {
            // Checked before the pick is used as an index, because -1 or -100 would turn into a
            // huge unsigned number.
            ASSERT_GE(pick, 0);
            ASSERT_LT(pick, static_cast<std::int64_t>(c.weights.size()));
            ++counts[static_cast<std::size_t>(pick)];
        }
        for (std::size_t k = 0; k < counts.size(); ++k)
        {
            const double share = static_cast<double>(counts[k]) / static_cast<double>(picks.size());
            // An option without a positive weight must not be picked even once, so its count is
            // compared exactly. The others are allowed 0.02, which is 400 of 20000 picks: an
            // expected share of 0.25 accepts 4600 to 5400.
            if (c.expected[k] == 0.0)
                EXPECT_EQ(counts[k], 0u) << "option " << k;
            else
                EXPECT_NEAR(share, c.expected[k], 0.02) << "option " << k;
        }
        // The same keys give the same picks, in another order and (some of them) each on a fresh machine.
        const std::vector<std::int64_t> some(triggers.rbegin(), triggers.rbegin() + 50);
        // The keys go in from last to first, so a draw that depended on its place in the sequence
        // would give other picks.
        const std::vector<std::int64_t> again = picks_of(built, some);
        ASSERT_EQ(again.size(), some.size());
        for (std::size_t i = 0; i < some.size(); ++i)
        {
            // The order is reversed, so entry 0 here belongs to the last pick of the first pass,
            // entry 19999.
            EXPECT_EQ(again[i], picks[picks.size() - 1 - i]) << some[i];
            // Only the first ten keys also get a run of their own.
            if (i >= 10)
                continue;
            CoreRunSetting fresh;
            fresh.body_dist = 10.0f;
            fresh.trigger_key = some[i];
            // A run of one block must report exactly one payload, so the comparison covers the
            // count as well as the pick.
            EXPECT_EQ(probe_payloads(built.module->run(container_parent_function, built.outputs, {1}, fresh)),
                      std::vector<std::int64_t>{picks[picks.size() - 1 - i]})
                << some[i];
        }
    }
}

// The picked option is the one that sounds, across block sizes.
TEST(ChoiceCompile, RandomPickPlaysThePickedOption)
{
    ContainerSetting setting = options_setting(3, true);
    setting.weights = {1.0f, 1.0f, 1.0f};
    const ContainerModule built = compile_container(AnyClipCore(choice_of(3, random_mode())), setting);
    ASSERT_TRUE(built.module);
    // Remembers which options came up. Equal weights over twelve triggers must reach all three, or
    // the sample checks would not have covered each option.
    std::vector<bool> seen(3, false);
    for (std::int64_t trigger = 1; trigger <= 12; ++trigger)
    {
        SCOPED_TRACE(testing::Message() << "trigger " << trigger);
        CoreRunSetting run_setting;
        run_setting.body_dist = 10.0f;
        run_setting.trigger_key = trigger;
        const std::vector<std::size_t> blocks =
            block_patterns(300, static_cast<std::uint32_t>(trigger)).back();
        const CoreRun run = built.module->run(container_parent_function, built.outputs, blocks, run_setting);
        ASSERT_TRUE(run.ok);
        const std::vector<std::int64_t> picks = probe_payloads(run);
        // The probe reports once per block.
        ASSERT_EQ(picks.size(), blocks.size());
        // The draw is made once and held, so later blocks must repeat the first block's pick.
        EXPECT_TRUE(std::all_of(picks.begin(), picks.end(), [&](std::int64_t p) { return p == picks[0]; }));
        // The range is checked before the conversion to an unsigned index below.
        ASSERT_GE(picks[0], 0);
        ASSERT_LT(picks[0], 3);
        const auto picked = static_cast<std::size_t>(picks[0]);
        seen[picked] = true;
        // Samples are interleaved, so frame f on channel c is at 2 * f + c. The options that were
        // not picked must be exactly silent.
        for (std::size_t k = 0; k < 3; ++k)
            for (std::size_t f = 0; f < 300; ++f)
                for (std::size_t c = 0; c < 2; ++c)
                    ASSERT_EQ(run.streams[2 + k][2 * f + c], k == picked ? option_sample(k, f, c) : 0.0f)
                        << "option " << k << ", frame " << f;
        // Gathers the events with code 0, the start reports. Exactly one is expected, under the
        // picked option's path, so an option started silently by mistake is noticed too.
        std::vector<std::vector<tarnel::hir::OriginItem>> starts;
        for (const RunEvent& event : run.events)
            if (event.code == 0)
                starts.push_back(event.path);
        EXPECT_EQ(starts, (std::vector<std::vector<tarnel::hir::OriginItem>>{path_of(option_ids[picked])}));
    }
    EXPECT_EQ(seen, std::vector<bool>(3, true));
}

// Without a positive weight nothing plays and the choice is finished from its first block.
TEST(ChoiceCompile, NoPositiveWeightPlaysNothing)
{
    const std::vector<std::vector<float>> cases = {{0.0f}, {0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}};
    for (const std::vector<float>& weights : cases)
    {
        SCOPED_TRACE(testing::Message() << weights.size() << " options");
        ContainerSetting setting = options_setting(weights.size(), true);
        setting.weights = weights;
        const ContainerModule built =
            compile_container(AnyClipCore(choice_of(weights.size(), random_mode())), setting);
        ASSERT_TRUE(built.module);
        CoreRunSetting run_setting;
        run_setting.body_dist = 10.0f;
        const CoreRun run =
            built.module->run(container_parent_function, built.outputs, {64, 64, 64}, run_setting);
        ASSERT_TRUE(run.ok);
        // Three blocks of 64 frames make 192 tail values, and 384 samples on each stereo output
        // below.
        EXPECT_EQ(run.streams[0], std::vector<float>(192, 0.0f));
        // Stage 0 from the first block on marks the choice as finished; a playing choice reports
        // 2.
        EXPECT_EQ(run.uniforms[1], (std::vector<std::int32_t>{0, 0, 0}));
        for (std::size_t k = 0; k < weights.size(); ++k)
            EXPECT_EQ(run.streams[2 + k], std::vector<float>(384, 0.0f));
        // A payload of -1 means that no option was picked.
        EXPECT_EQ(probe_payloads(run), (std::vector<std::int64_t>{-1, -1, -1}));
        // The three probe events are all there is, so no option reported a start or an end.
        EXPECT_EQ(run.events.size(), 3u);
    }
}

// A selection past either end plays the nearest option; the probe reports the locked index.
TEST(ChoiceCompile, SelectionOutOfRangePlaysTheNearestOption)
{
    struct Case
    {
        std::int32_t selection;
        std::size_t option;
    };
    // Selections are clamped to 0..2: -3 plays option 0 and 7 plays option 2.
    const Case cases[] = {{-3, 0}, {0, 0}, {1, 1}, {2, 2}, {7, 2}};
    for (const Case& c : cases)
    {
        ContainerSetting setting = options_setting(3, true);
        // Both values are the same, so the selection does not change during the run.
        setting.selection_before = c.selection;
        setting.selection_after = c.selection;
        const ContainerModule chosen =
            compile_container(AnyClipCore(choice_of(3, ChoiceMode{ChoiceMode::Selection{}})), setting);
        ASSERT_TRUE(chosen.module);
        for (const std::vector<std::size_t>& blocks : block_patterns(300))
        {
            SCOPED_TRACE(testing::Message() << "selection " << c.selection << ", " << blocks.size()
                                            << " blocks, the first of " << blocks[0]);
            CoreRunSetting run_setting;
            run_setting.body_dist = 10.0f;
            const CoreRun run =
                chosen.module->run(container_parent_function, chosen.outputs, blocks, run_setting);
            ASSERT_TRUE(run.ok);
            // The tail holds the largest float up to frame 9, is 100 at frame 10, 0 at frame 110
            // and -99 at frame 209, and stays at 0 from frame 210.
            for (std::size_t f = 0; f < 300; ++f)
            {
                // Pending until the head starts; the audio tail then counts on past its start.
                ASSERT_EQ(run.streams[0][f], f < 10    ? std::numeric_limits<float>::max()
                                             : f < 210 ? 110.0f - static_cast<float>(f)
                                                       : 0.0f)
                    << "frame " << f;
                for (std::size_t k = 0; k < 3; ++k)
                    for (std::size_t c2 = 0; c2 < 2; ++c2)
                        ASSERT_EQ(run.streams[2 + k][2 * f + c2],
                                  k == c.option ? option_sample(k, f, c2) : 0.0f)
                            << "option " << k << ", frame " << f;
            }
            // The stage is one value for a whole block, and it drops to 0 in the block that runs
            // past frame 210. With blocks of 64, the one covering 128 to 191 reports 2, and the
            // one covering 192 to 255 reports 0 although its first frames still sound.
            for (std::size_t b = 0; b < blocks.size(); ++b)
                EXPECT_EQ(run.uniforms[1][b], run.block_starts[b] + blocks[b] <= 210 ? 2 : 0)
                    << "block " << b;
            EXPECT_EQ(probe_payloads(run),
                      std::vector<std::int64_t>(blocks.size(), static_cast<std::int64_t>(c.option)));
            // The reports without the probe's events. Exactly two are expected, code 0 and then
            // code 1, both under the path of the option that plays, whatever the block sizes.
            std::vector<std::pair<std::int32_t, std::vector<tarnel::hir::OriginItem>>> reports;
            for (const RunEvent& event : run.events)
                if (event.code < 1024)
                    reports.emplace_back(event.code, event.path);
            const std::vector<tarnel::hir::OriginItem> path = path_of(option_ids[c.option]);
            EXPECT_EQ(reports, (std::vector<std::pair<std::int32_t, std::vector<tarnel::hir::OriginItem>>>{
                                   {0, path}, {1, path}}));
        }
    }
}

// The parameter says whether the clip's key is reset during the run.
class ChoiceSelectionChange : public testing::TestWithParam<bool>
{
};

// The selection moves from 0 to 2 at frame 60; the first option keeps playing until the clip's key is reset
// (in the first block from frame 120 on), after which the third plays.
TEST_P(ChoiceSelectionChange, ChangeAfterTheStartWaitsForAReset)
{
    const bool reset = GetParam();
    ContainerSetting setting = options_setting(3, true);
    setting.selection_before = 0;
    setting.selection_after = 2;
    // The distance to the body starts at 10 and falls by 1 per frame, so it reaches -50 at frame
    // 60.
    setting.selection_above = -50.0f;
    const ContainerModule built =
        compile_container(AnyClipCore(choice_of(3, ChoiceMode{ChoiceMode::Selection{}})), setting);
    ASSERT_TRUE(built.module);
    for (const std::vector<std::size_t>& blocks : block_patterns(300))
    {
        SCOPED_TRACE(testing::Message() << blocks.size() << " blocks, the first of " << blocks[0]);
        CoreRunSetting run_setting;
        run_setting.body_dist = 10.0f;
        // Without a reset these two keep values past the end of the run, so the checks on the
        // first option and on the picks expect option 0 throughout.
        std::size_t reset_at = std::numeric_limits<std::size_t>::max();
        std::size_t reset_block = blocks.size();
        if (reset)
        {
            std::size_t start = 0;
            std::size_t block = 0;
            // Finds the first block that starts at frame 120 or later. Blocks of 64 stop at frame
            // 128 with block 2. The lengths add up to 300, so the loop ends within the list.
            while (start < 120)
                start += blocks[block++];
            // By frame 210 the first option has played out and a reset could no longer cut it off,
            // so such a pattern is left out. A single block of 300 frames is one of these.
            if (start >= 210)
                continue;
            reset_block = block;
            reset_at = start;
            run_setting.reset_block = block;
            // Derived from the same clip id as the setting; a key of another clip would not match
            // this choice's state.
            run_setting.reset_key = corvane::build::state_key_of(choice_clip()).value;
        }
        const CoreRun run = built.module->run(container_parent_function, built.outputs, blocks, run_setting);
        ASSERT_TRUE(run.ok);
        for (std::size_t f = 0; f < 300; ++f)
            for (std::size_t c = 0; c < 2; ++c)
            {
                ASSERT_EQ(run.streams[2][2 * f + c], f < reset_at ? option_sample(0, f, c) : 0.0f)
                    << "frame " << f;
                // The third option's audio starts from its beginning where it is first called.
                if (f < reset_at + 50)
                {
                    // At the reset frame the index works out to 10, the first sounding frame of an
                    // option, so channel 0 must give 8001 there.
                    ASSERT_EQ(run.streams[4][2 * f + c],
                              f < reset_at ? 0.0f : option_sample(2, f - reset_at + 10, c))
                        << "frame " << f;
                }
            }
        const std::vector<std::int64_t> picks = probe_payloads(run);
        ASSERT_EQ(picks.size(), blocks.size());
        // The block with the reset already reports the new pick.
        for (std::size_t b = 0; b < blocks.size(); ++b)
            EXPECT_EQ(picks[b], b < reset_block ? 0 : 2) << "block " << b;
    }
}

// Runs the test once for each value of the parameter and names the two runs by what they do.
INSTANTIATE_TEST_SUITE_P(ChoiceCompile, ChoiceSelectionChange, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info)
                         { return info.param ? "ResetAfterTheChange" : "NoReset"; });

// What the choice binds and declares by its mode and number of options.
TEST(ChoiceCompile, NamesAndCellsByModeAndOptionCount)
{
    const ChoiceMode selection{ChoiceMode::Selection{}};
    struct Case
    {
        const char* name;
        std::size_t options;
        ChoiceMode mode;
        // Compared as a whole list, so an extra memory cell or another order fails too.
        std::vector<std::string> memories;
        // Named in this order, among the others.
        std::vector<std::string> made;
        // Must not appear anywhere among the variables, whatever the order.
        std::vector<std::string> not_made;
    };
    // Any choice with at least one option declares these two cells; one without options keeps no
    // state.
    const std::vector<std::string> cells{"selection_lifecycle", "selection_started"};
    // The rows follow what changes with the count. One option needs no locked index and no choice
    // of a running option; from two on these are made. A random choice makes a passed flag for
    // each option but the last, so opt1_passed is absent with two options and present with three,
    // which is also where passed_options first appears. Selection makes no draw.
    const Case cases[] = {
        {"selection without options",
         0,
         selection,
         {},
         {"current_option"},
         {"locked_idx", "picked_none", "selection_state_v", "choice_tail"}},
        {"random without options",
         0,
         random_mode(),
         {},
         {"current_option", "picked_none"},
         {"random_draw", "locked_idx", "selection_finished"}},
        {"random with one option",
         1,
         random_mode(),
         cells,
         {"random_draw",        "opt0_weight",
          "opt0_share",         "draw_scale",
          "weighted_draw",      "opt0_weighted",
          "opt0_has",           "opt0_end",
          "last_weighted",      "random_option",
          "current_option",     "picked_none",
          "selection_state_v",  "selection_finished_v",
          "selection_finished", "opt0_is_running",
          "opt0_gate_tail",     "opt0_tail",
          "opt0_stage",         "opt0_out0"},
         {"largest_weight", "opt0_passed", "passed_options", "weighted_end", "locked_idx", "running_option",
          "opt0_running", "choice_tail"}},
        {"random with two options",
         2,
         random_mode(),
         cells,
         {"random_draw",        "opt0_weight",    "opt1_weight",  "largest_weight",     "opt0_share",
          "opt1_share",         "opt1_total",     "draw_scale",   "weighted_draw",      "opt0_passed",
          "opt0_step",          "opt0_weighted",  "opt0_has",     "opt0_end",           "opt1_weighted",
          "opt1_has",           "opt1_end",       "weighted_end", "last_weighted",      "random_option",
          "current_option",     "picked_none",    "locked_idx",   "selection_finished", "opt0_running_index",
          "opt1_running_index", "running_option", "opt0_running", "opt1_running",       "opt0_tail",
          "opt1_tail",          "choice_tail",    "choice_stage"},
         {"passed_options", "opt1_passed"}},
        {"random with three options",
         3,
         random_mode(),
         cells,
         {"opt1_total", "opt2_total", "opt0_passed", "opt0_step", "opt1_passed", "opt1_step",
          "passed_options", "weighted_end", "random_option", "locked_idx", "running_option", "opt2_running",
          "choice_stage"},
         {"opt2_passed"}},
        {"selection with two options",
         2,
         selection,
         cells,
         {"current_option", "locked_idx", "selection_state_v", "selection_finished_v", "running_option",
          "opt1_gate_out0", "opt1_out0", "choice_tail", "choice_stage"},
         {"random_draw", "picked_none", "selection_finished"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ContainerSetting setting = options_setting(c.options, true);
        if (c.options == 0)
            setting.outputs.clear();
        const ContainerModule built = compile_container(AnyClipCore(choice_of(c.options, c.mode)), setting);
        ASSERT_TRUE(built.module);
        EXPECT_EQ(built.memories, c.memories);
        EXPECT_EQ(built.option_count, c.options);
        ASSERT_EQ(built.probes.size(), 1u);
        EXPECT_EQ(built.probes[0].kind, 5);
        EXPECT_EQ(built.probes[0].clip, choice_clip());
        // The search moves on past each name it finds, so the names must come in the listed order
        // while others may stand between them.
        auto from = built.variables.begin();
        for (const std::string& name : c.made)
        {
            const auto at = std::find(from, built.variables.end(), name);
            // Fatal, because stepping past the end iterator on the next line would be undefined.
            ASSERT_NE(at, built.variables.end()) << name << " is not made after the names before it";
            from = at + 1;
        }
        for (const std::string& name : c.not_made)
            EXPECT_EQ(std::find(built.variables.begin(), built.variables.end(), name), built.variables.end())
                << name;
        // Without options there are only the tail and the stage to look at: finished from the
        // first block, with the probe reporting -1 in each.
        if (c.options == 0)
        {
            const CoreRun run = built.module->run(container_parent_function, built.outputs, {64, 64}, {});
            ASSERT_TRUE(run.ok);
            EXPECT_EQ(run.streams[0], std::vector<float>(128, 0.0f));
            EXPECT_EQ(run.uniforms[1], (std::vector<std::int32_t>{0, 0}));
            EXPECT_EQ(probe_payloads(run), (std::vector<std::int64_t>{-1, -1}));
        }
    }
}

} // namespace build_core_choice_choice_compile_test
