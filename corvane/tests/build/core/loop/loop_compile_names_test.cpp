// The loop core's slot keys, a loop without a child, and the cells and names a loop makes in their order.

#include "corvane/src/build/core/loop/loop_compile.h"
#include "corvane/src/build/naming.h"
#include "corvane/src/document/clip/core/any_clip_core.h"
#include "corvane/tests/build/core/support/container_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace build_core_loop_loop_compile_names_test
{

using namespace corvane_test;
using corvane::document::InstanceId;
using corvane::document::clip::core::AnyClipCore;
using corvane::document::clip::core::loop::LoopCore;
using corvane::document::clip::core::loop::LoopMode;
using corvane::document::data_type::ChannelLayout;
using corvane::document::data_type::ChannelType;

// Pins down what a compiled loop core leaves behind that other code can observe: the keys of its
// three slots, its memory cells and the names of its variables. The key test calls slot_keys
// directly, while the other two compile a container around a loop core and inspect the lists that
// come back. Both start from loop_setting, and the childless test only clears its children.
// Renaming or reordering a cell or a listed variable in the loop core means changing the lists
// here as well.
const ChannelType stereo = ChannelType::audio(ChannelLayout::stereo);
const InstanceId looped = instance_with(0x0203040506070809ull, 0x41);

// Builds an id whose last eight bytes hold the key, highest byte first: 0x0102030405060708 puts
// 0x01 in byte 8 and 0x08 in byte 15.
corvane::document::ClipId clip_with_key(std::uint64_t key)
{
    std::array<std::uint8_t, 16> bytes{};
    // Outside the key's bytes, so the id is not all zero even when the key is 0. It must not show
    // up in the slot keys.
    bytes[0] = 0xc5;
    for (int i = 0; i < 8; ++i)
        bytes[15 - i] = static_cast<std::uint8_t>(key >> (8 * i));
    return corvane::document::ClipId{base::Uuid(bytes)};
}

// An audio child with a head, a body and a tail, feeding a stereo and a mono output.
ContainerSetting loop_setting()
{
    ContainerSetting setting;
    setting.clip = clip_with_key(0x0102030405060708ull);
    setting.outputs = {stereo, ChannelType::audio(ChannelLayout::mono)};
    setting.children = {audio_child(looped, {20, 60, 160, 200}, 0)};
    // On for the childless test too, so the empty probe list expected there is not just the result
    // of probes being switched off.
    setting.probes = true;
    return setting;
}

TEST(LoopCompile, SlotKeysFlipBits33And34AndAreNeverZero)
{
    // Asked from state_key_of and not written as a literal, so the expectation follows that
    // function if its result changes.
    const std::uint64_t zero_replacement = corvane::build::state_key_of(base::Uuid{}).value;
    struct Case
    {
        const char* name;
        std::uint64_t clip_key;
        std::array<std::uint64_t, 3> keys;
    };
    // Slot n's key is the clip key XOR (n + 1) << 33. For the ordinary key the upper half
    // 0x01020304 becomes 0x01020306, 0x01020300 and 0x01020302. The last three cases each pick a
    // key that makes one slot's XOR come out as 0, which must give the replacement, while the
    // other two slots keep their plain results.
    const Case cases[] = {
        {"an ordinary key",
         0x0102030405060708ull,
         {0x0102030605060708ull, 0x0102030005060708ull, 0x0102030205060708ull}},
        {"a key of 0", 0, {0x200000000ull, 0x400000000ull, 0x600000000ull}},
        {"slot 0's bit", 0x200000000ull, {zero_replacement, 0x600000000ull, 0x400000000ull}},
        {"slot 1's bit", 0x400000000ull, {0x600000000ull, zero_replacement, 0x200000000ull}},
        {"slot 2's bits", 0x600000000ull, {0x400000000ull, 0x200000000ull, zero_replacement}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(corvane::build::core::loop::slot_keys(clip_with_key(c.clip_key)), c.keys);
    }
}

TEST(LoopCompile, WithoutAChildPlaysNothingAndMakesNoCell)
{
    ContainerSetting setting = loop_setting();
    setting.children.clear();
    // Counting makes no difference without a child: not even the cell for the last read count may
    // be made.
    for (const LoopMode mode : {LoopMode::forever, LoopMode::count})
    {
        const ContainerModule built = compile_container(AnyClipCore(LoopCore{std::nullopt, mode}), setting);
        ASSERT_TRUE(built.module);
        EXPECT_TRUE(built.memories.empty());
        EXPECT_TRUE(built.probes.empty());
        const CoreRun run =
            built.module->run(container_parent_function, built.outputs, {64, 64}, CoreRunSetting{});
        ASSERT_TRUE(run.ok);
        // The tail is 0 in each of the 128 frames, so the empty loop never holds its parent back.
        EXPECT_EQ(run.streams[0], std::vector<float>(128, 0.0f));
        // One value for each of the two blocks.
        EXPECT_EQ(run.uniforms[1], (std::vector<std::int32_t>{0, 0}));
        // The stereo output holds two samples a frame, 2 * 128 = 256; the mono one below holds
        // 128.
        EXPECT_EQ(run.streams[2], std::vector<float>(256, 0.0f));
        EXPECT_EQ(run.streams[3], std::vector<float>(128, 0.0f));
        EXPECT_TRUE(run.events.empty());
    }
}

TEST(LoopCompile, CellsAndNamesInTheOrderTheyAreMade)
{
    // Compared as a whole, so an extra, missing or moved cell fails. Eight cells belong to the
    // loop, followed by three for each of the three slots.
    const std::vector<std::string> cells = {
        "loop_voice_started",   "loop_last_started_iter", "loop_current_iter", "loop_current_slot",
        "loop_next_slot",       "loop_prev_slot",         "loop_vetoed",       "loop_pos",
        "loop_slot0_iter",      "loop_slot0_lifecycle",   "loop_slot0_stage",  "loop_slot1_iter",
        "loop_slot1_lifecycle", "loop_slot1_stage",       "loop_slot2_iter",   "loop_slot2_lifecycle",
        "loop_slot2_stage"};
    // Checked only as a subsequence: other variables may stand between these, but their relative
    // order must hold.
    const std::vector<std::string> names = {"loop_silence_out0",
                                            "loop_silence_out1",
                                            "loop_acc_out0",
                                            "loop_acc_out1",
                                            "loop_no_tail_left",
                                            "prev_slot_v",
                                            "prev_slot_idle",
                                            "prev_slot_present",
                                            "prev_seg_len_full",
                                            "prev_s0_tail_gated",
                                            "prev_acc_s0_new_acc1",
                                            "prev_s2_tail_gated",
                                            "loop_keep_going",
                                            "loop_shifted",
                                            "loop_tail",
                                            "close_promote_slot_id",
                                            "lb_voice_started",
                                            "lb_should_shift",
                                            "loop_stage_s0",
                                            "loop_stage_s1",
                                            "loop_stage_s2",
                                            "loop_wait_started",
                                            "loop_wait_vetoed",
                                            "loop_wait_resolved",
                                            "loop_wait_pending",
                                            "loop_wait_empty",
                                            "loop_wait_waiting",
                                            "loop_waiting_stage_flag",
                                            "loop_waiting_stage",
                                            "loop_stage",
                                            "loop_last_started_iter_v",
                                            "loop_slot0_iter_v",
                                            "loop_slot1_iter_v",
                                            "loop_slot2_iter_v"};
    for (const LoopMode mode : {LoopMode::forever, LoopMode::count})
    {
        SCOPED_TRACE(mode == LoopMode::count ? "count" : "forever");
        const ContainerModule built = compile_container(AnyClipCore(LoopCore{looped, mode}), loop_setting());
        ASSERT_TRUE(built.module);
        std::vector<std::string> expected_cells = cells;
        // Counting makes its extra cell before the others, while the matching variable below comes
        // after the other listed names.
        if (mode == LoopMode::count)
            expected_cells.insert(expected_cells.begin(), "loop_last_read_count");
        EXPECT_EQ(built.memories, expected_cells);
        std::vector<std::string> expected_names = names;
        if (mode == LoopMode::count)
            expected_names.push_back("loop_last_read_count_v");
        // Moves just past each match, so a name that appears only before an earlier one in the
        // list is reported as not found.
        auto from = built.variables.begin();
        for (const std::string& name : expected_names)
        {
            const auto at = std::find(from, built.variables.end(), name);
            ASSERT_NE(at, built.variables.end()) << name << " is not made after the names before it";
            from = at + 1;
        }
        if (mode == LoopMode::forever)
        {
            // Searches the whole list from the start, because the ordered walk above accepts extra
            // names and would not notice this one.
            EXPECT_EQ(std::find(built.variables.begin(), built.variables.end(), "loop_last_read_count_v"),
                      built.variables.end());
        }
    }
}

} // namespace build_core_loop_loop_compile_names_test
