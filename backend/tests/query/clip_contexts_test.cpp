/*
 * Checks the listing of clips that need a context from outside or provide one to what they play,
 * with tempo as the context. One test collects the whole listing, the other drives the walk by
 * hand with a needs table that has an extra entry. Both sort their views by clip id and compare
 * them with the same expected list, so the walk's own order is left open.
 */
#include "backend/src/query/clip_contexts.h"

#include "corvane/src/document/clip/core/timeline/beats.h"
#include "corvane/tests/build/support/document_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace query_clip_contexts_test
{

namespace cd = corvane::document;
using backend::protocol::answer::ClipContextView;
using backend::query::ClipContextWalk;
using cd::clip::context::ContextKind;
using corvane_test::DocumentFixture;
using corvane_test::id_with;

const std::vector<ContextKind> tempo = {ContextKind::tempo};
const cd::ClipId reader = id_with<cd::ClipId>(0xc0, 1);
const cd::ClipId silent = id_with<cd::ClipId>(0xc0, 2);
const cd::ClipId song = id_with<cd::ClipId>(0xc0, 3);
const cd::ClipId ticking_song = id_with<cd::ClipId>(0xc0, 4);
const cd::ClipId missing = id_with<cd::ClipId>(0xc0, 9);
const cd::ModulatorId wave = id_with<cd::ModulatorId>(0x3d, 1);
// The path names a modulator and its parameter but no clip, so the reader and the ticking song can
// share it, each having its own modulator under this id.
const cd::InputPath wave_rate{
    cd::InputPath::ModulatorParam{wave, cd::ModulatorParamId::checked("frequency")}};

cd::clip::core::AnyClipCore timeline_core()
{
    return cd::clip::core::AnyClipCore(
        *cd::clip::core::timeline::Timeline::create(cd::clip::core::timeline::Beats{0}));
}

// A stack whose LFO follows the tempo needs it; a plain stack needs nothing; a timeline hands on its own
// tempo, and one whose LFO follows the tempo needs it too.
cd::Document sample_document()
{
    DocumentFixture f;
    f.clip(reader, corvane_test::stack_core())
        .modulator(reader, wave, corvane_test::lfo(1.0f, true))
        .modulation(reader, wave_rate, cd::Source::context(ContextKind::tempo), 1.0f);
    f.clip(silent, corvane_test::stack_core());
    f.clip(song, timeline_core());
    f.clip(ticking_song, timeline_core())
        .modulator(ticking_song, wave, corvane_test::lfo(1.0f, true))
        .modulation(ticking_song, wave_rate, cd::Source::context(ContextKind::tempo), 1.0f);
    return f.document();
}

// Sorts its own copy by clip id, the order in which the expected rows are written.
std::vector<ClipContextView> by_clip(std::vector<ClipContextView> views)
{
    std::sort(views.begin(), views.end(), [](const auto& a, const auto& b) { return a.clip < b.clip; });
    return views;
}

// Each row holds the clip, the contexts it needs and those it provides. The silent clip has
// neither and so must have no row at all, not an empty one.
const std::vector<ClipContextView> expected = {
    {reader, tempo, {}},
    {song, {}, tempo},
    {ticking_song, tempo, tempo},
};

TEST(ClipContextWalk, ListsClipsThatNeedOrProvideATempo)
{
    EXPECT_EQ(by_clip(backend::query::collect_clip_contexts(sample_document())), expected);
}

// The needs table is passed in separately from the document, so the two can disagree. An entry for
// an absent clip must be skipped without ending the walk early.
TEST(ClipContextWalk, PassesOverATableEntryWhoseClipTheDocumentLacks)
{
    const cd::Document document = sample_document();
    auto table = corvane::build::timing::context_needs_by_clip(document);
    // The real table is kept and one entry added, so the clips that do exist must still give their
    // usual rows.
    table[missing] = {ContextKind::tempo};
    ClipContextWalk walk(document, std::move(table));
    std::vector<ClipContextView> views;
    while (std::optional<ClipContextView> view = walk.next())
        views.push_back(std::move(*view));
    EXPECT_EQ(by_clip(views), expected);
    // A used-up walk stays used up.
    EXPECT_EQ(walk.next(), std::nullopt);
}

} // namespace query_clip_contexts_test
