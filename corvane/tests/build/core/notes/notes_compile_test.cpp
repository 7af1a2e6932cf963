// The notes core compiled: the operator's note table in play order whatever the map's order, its operands
// and state key, and, run on the engine's notes processor, a stage of only 0 or 2, the tail and the playhead
// probe under the id that follows the build's earlier records.

#include "corvane/src/document/clip/core/notes/notes_core.h"
#include "corvane/src/document/clip/core/notes/notes_table.h"
#include "corvane/tests/build/core/notes/notes_module.h"
#include "tarnel/src/ops/operator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace build_core_notes_notes_compile_test
{

using namespace corvane_test;
using corvane::build::ProbeRecord;
using corvane::document::ClipId;
using corvane::document::clip::core::notes::Beats;
using corvane::document::clip::core::notes::Note;
using corvane::document::clip::core::notes::NoteId;
using corvane::document::clip::core::notes::NotesCore;

// Checks the notes core from two sides: the operator and probe records found in the function that
// compile_notes returns, and the values that function gives once notes_module has compiled it and
// it runs. The helpers build ids from chosen bytes and search the function, so that play order and
// state keys can be worked out by hand. The first two tests look only at the function; the other
// two also run it, and compare blocks and frames with numbers derived from the clip's start.
constexpr std::int64_t beat = Beats::ticks_per_beat;

// The ids differ in both their first and last byte, so a test can give two notes an order by first
// byte that is the reverse of their order by last byte.
NoteId note_id(std::uint8_t first, std::uint8_t last)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = first;
    bytes[15] = last;
    return NoteId{base::Uuid(bytes)};
}

// Writes `low` big-endian into bytes 8 to 15: for 0x0102030405060708 byte 8 is 0x01 and byte 15 is
// 0x08. Byte 0 keeps the whole id nonzero even when `low` is 0.
ClipId clip_with_low(std::uint64_t low)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = 0x6e;
    for (int i = 0; i < 8; ++i)
        bytes[15 - i] = static_cast<std::uint8_t>(low >> (8 * i));
    return ClipId{base::Uuid(bytes)};
}

// Returns the first application of a notes operator, or null when there is none. The pointer leads
// into `function.exprs`, so the function must outlive it.
const tarnel::hir::Apply* notes_operator(const tarnel::hir::HirFunction& function)
{
    for (const tarnel::hir::Expr& expr : function.exprs)
        if (const auto* apply = expr.as<tarnel::hir::Apply>();
            apply != nullptr && apply->op.get_if<tarnel::ops::NotesOperator>() != nullptr)
            return apply;
    return nullptr;
}

// Looks only at the statements directly in the function's body; an emit nested in another
// statement would not be counted.
std::size_t emit_statements(const tarnel::hir::HirFunction& function)
{
    return static_cast<std::size_t>(
        std::count_if(function.body.stmts.begin(), function.body.stmts.end(),
                      [](const tarnel::hir::Stmt& stmt)
                      { return std::holds_alternative<tarnel::hir::EmitEvent>(stmt.kind); }));
}

TEST(NotesCompile, OperatorPlaysTheNotesByStartThenIdWhateverTheMapOrder)
{
    // Play order: the note before the body, then the two at 0 by id, then the one at 1 beat.
    const std::array<std::pair<NoteId, Note>, 4> notes{{
        {note_id(0x20, 1), Note{Beats{beat}, Beats{3 * beat / 2}, 64.0f, 0.5f}},
        {note_id(0x30, 2), Note{Beats{0}, Beats{beat}, 62.0f, 0.75f}},
        {note_id(0x10, 3), Note{Beats{0}, Beats{0}, 60.0f, 1.0f}},
        {note_id(0x40, 4), Note{Beats{-beat / 2}, Beats{beat}, 67.0f, 0.25f}},
    }};
    // Indexes into `notes`. Notes 2 and 1 both start at 0, and 2 comes first because its id begins
    // with 0x10 against 0x30, although their last bytes, 3 and 2, would order them the other way.
    const std::array<std::size_t, 4> play_order{3, 2, 1, 0};
    // Must start sorted: std::next_permutation returns false after the last order, so only a
    // sorted start visits all 24.
    std::array<std::size_t, 4> insertion{0, 1, 2, 3};
    do
    {
        // The iteration order of an unordered map can change with its bucket count as well as with
        // the insertion order, so each order is tried with few and with many buckets.
        for (const std::size_t buckets : {1u, 64u})
        {
            SCOPED_TRACE(testing::Message() << "insertion " << insertion[0] << insertion[1] << insertion[2]
                                            << insertion[3] << ", buckets " << buckets);
            std::unordered_map<NoteId, Note> map(buckets);
            for (std::size_t i : insertion)
                map.insert(notes[i]);
            const NotesCore core = *NotesCore::create(Beats{2 * beat}, std::move(map));
            const NotesParent parent = compile_notes(core, clip_with_low(0x77), std::nullopt);
            const tarnel::hir::Apply* apply = notes_operator(parent.function);
            ASSERT_NE(apply, nullptr);
            const auto& op = *apply->op.get_if<tarnel::ops::NotesOperator>();
            ASSERT_EQ(op.notes->size(), 4u);
            for (std::size_t k = 0; k < 4; ++k)
            {
                const auto& [id, note] = notes[play_order[k]];
                const tarnel::ops::ClipNote& played = (*op.notes)[k];
                EXPECT_EQ(played.id, corvane::document::clip::core::notes::note_key(id)) << k;
                EXPECT_EQ(played.start, note.start_beats.to_beats()) << k;
                EXPECT_EQ(played.pitch, note.pitch) << k;
            }
            // The earliest note starts half a beat before the body, which gives the head start.
            // The body is 2 beats long, and the note at beat 1 lasts 1.5 beats, so the end is 2.5,
            // past the tail start. Halves are exact in binary, so plain equality holds.
            EXPECT_EQ(op.head_start, -0.5);
            EXPECT_EQ(op.body_start, 0.0);
            EXPECT_EQ(op.tail_start, 2.0);
            EXPECT_EQ(op.end, 2.5);
            // The operands are compared by expression id, so they must be the parent's own
            // parameters, in this order.
            EXPECT_EQ(apply->args, (std::vector<tarnel::hir::ExprId>{parent.body_dist, parent.tempo,
                                                                     parent.instance_key}));
        }
    } while (std::next_permutation(insertion.begin(), insertion.end()));
}

TEST(NotesCompile, StateKeyIsTheClipsLowHalfAndZeroIsReplaced)
{
    // Only a low half of 0 is swapped for the fixed key; the other two cases, down to 1, must come
    // through unchanged.
    const struct
    {
        std::uint64_t low;
        std::uint64_t key;
    } cases[] = {{0, 0x2545F4914F6CDD1Dull}, {0x0102030405060708ull, 0x0102030405060708ull}, {1, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.low);
        const NotesParent parent =
            compile_notes(*NotesCore::create(Beats{beat}), clip_with_low(c.low), std::nullopt);
        const tarnel::hir::Apply* apply = notes_operator(parent.function);
        ASSERT_NE(apply, nullptr);
        EXPECT_EQ(apply->state_key.value, c.key);
    }
}

// One beat of body at 120 bpm and 48 kHz (24,000 frames) starting at frame 1,000: the clip sounds up to run
// frame 25,000, its stage 2 until then and 0 after, never 1; its tail counts down to the body's end.
TEST(NotesCompile, StageIsTwoWhileTheClipSoundsThenZeroAndTheTailCountsDown)
{
    std::unordered_map<NoteId, Note> map;
    // The note lasts a quarter beat, 6,000 frames, while the body lasts 24,000, so the expected
    // end shows that the stage follows the body and not the last note.
    map.emplace(note_id(1, 1), Note{Beats{0}, Beats{beat / 4}, 60.0f, 1.0f});
    const NotesParent parent =
        compile_notes(*NotesCore::create(Beats{beat}, map), clip_with_low(9), std::nullopt);
    const std::optional<CompiledModule> module = notes_module(parent);
    ASSERT_TRUE(module);
    // The runs below use a default CoreRunSetting, so this start has to agree with the harness's
    // defaults.
    constexpr std::size_t start = 1000;
    constexpr std::size_t end = start + 24000;
    for (const std::vector<std::size_t>& blocks : block_patterns(end + 1500))
    {
        SCOPED_TRACE(testing::Message() << blocks.size() << " blocks, first " << blocks[0]);
        const CoreRun run = module->run(notes_parent_function, notes_outputs(), blocks, CoreRunSetting{});
        ASSERT_TRUE(run.ok);
        const std::vector<std::int32_t>& stages = run.uniforms[1];
        for (std::size_t block = 0; block < blocks.size(); ++block)
        {
            // The stage is one value per block, so it is judged by the block's last frame. Where
            // that frame is 24,999, 25,000 or 25,001, rounding may put the end on either side, and
            // only the check for 0 or 2 applies.
            const std::size_t last = run.block_starts[block] + blocks[block] - 1;
            ASSERT_TRUE(stages[block] == 0 || stages[block] == 2) << stages[block];
            if (last + 1 < end || last > end + 1)
            {
                EXPECT_EQ(stages[block], last < end ? 2 : 0) << "block " << block;
            }
        }
        const std::vector<float>& tail = run.streams[0];
        // The countdown may be off by one frame: about 24,000 at frame 1,000 and about 1 at frame
        // 24,999. Frame 25,000 itself is left out, and from 25,001 on the tail must be exactly 0.
        for (const std::size_t frame : {start, start + 1, start + 12000, end - 1})
            EXPECT_NEAR(tail[frame], static_cast<float>(end - frame), 1.0f) << frame;
        for (const std::size_t frame : {end + 1, end + 1000})
            EXPECT_EQ(tail[frame], 0.0f) << frame;
    }
}

TEST(NotesCompile, PlayheadProbeFollowsTheRecordsBeforeIt)
{
    const ClipId clip = clip_with_low(0x42);
    const NotesCore core = *NotesCore::create(Beats{beat});
    // With 0 the list is present but empty, which still asks for probes; that differs from the
    // std::nullopt used at the end of this test.
    for (const std::size_t before : {0u, 3u})
    {
        SCOPED_TRACE(before);
        std::vector<ProbeRecord> records(before);
        // The earlier records get a kind other than the playhead's 1, so the check on the last
        // record can't be met by one of them.
        for (ProbeRecord& record : records)
            record.kind = 4;
        const NotesParent parent = compile_notes(core, clip, records);
        ASSERT_TRUE(parent.probes);
        ASSERT_EQ(parent.probes->size(), before + 1);
        EXPECT_EQ(parent.probes->back().kind, 1);
        EXPECT_EQ(parent.probes->back().clip, clip);
        EXPECT_EQ(emit_statements(parent.function), 1u);
        const std::optional<CompiledModule> module = notes_module(parent);
        ASSERT_TRUE(module);
        const CoreRun run =
            module->run(notes_parent_function, notes_outputs(), {64, 64, 64}, CoreRunSetting{});
        ASSERT_EQ(run.events.size(), 3u);
        for (std::size_t block = 0; block < 3; ++block)
        {
            // The event code is 1024 plus the record's index in the list: 1024 with no earlier
            // records, 1027 after three. Its single emit statement fires once in each of the three
            // blocks.
            EXPECT_EQ(run.events[block].code, 1024 + static_cast<std::int32_t>(before));
            EXPECT_EQ(run.events[block].block, block);
        }
    }

    // Without a probe list the compile must neither create one nor leave an emit statement behind,
    // so the run gives no events.
    const NotesParent quiet = compile_notes(core, clip, std::nullopt);
    EXPECT_FALSE(quiet.probes);
    EXPECT_EQ(emit_statements(quiet.function), 0u);
    const std::optional<CompiledModule> module = notes_module(quiet);
    ASSERT_TRUE(module);
    EXPECT_TRUE(
        module->run(notes_parent_function, notes_outputs(), {64, 64}, CoreRunSetting{}).events.empty());
}

} // namespace build_core_notes_notes_compile_test
