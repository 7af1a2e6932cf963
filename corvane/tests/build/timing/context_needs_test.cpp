// The tempo's flow as timing sees it: which clips need a tempo from whoever plays them, the tempo a clip
// hands on when played at the top, and a clip's binding issues indexed.

#include "corvane/src/build/timing/context_needs.h"

#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/document.h"
#include "corvane/tests/build/support/document_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace build_timing_context_needs_test
{

using namespace corvane::build::timing;
using namespace corvane::document;
using clip::context::ContextKind;
using corvane_test::DocumentFixture;
using corvane_test::id_with;

const Source tempo = Source::context(ContextKind::tempo);
const ContextKinds needs_tempo{ContextKind::tempo};
const ModulatorId wave = id_with<ModulatorId>(9, 1);
const InputPath wave_rate{InputPath::ModulatorParam{wave, ModulatorParamId::checked("frequency")}};
const InputPath bpm{InputPath::CoreInput{CoreInputId::checked("bpm")}};

// This function shares its name with the document's `clip` namespace. A name before `::` is looked
// up among namespaces and types only, so `clip::core` still reaches the namespace while `clip(1)`
// calls this.
ClipId clip(std::uint64_t n)
{
    return id_with<ClipId>(0xc, n);
}
InstanceId instance(std::uint64_t n)
{
    return id_with<InstanceId>(0x1, n);
}

// The result of create is dereferenced unchecked, so the empty body of length 0 has to be one that
// create accepts.
clip::core::AnyClipCore timeline_core()
{
    return clip::core::AnyClipCore(*clip::core::timeline::Timeline::create({0}));
}

// A stack whose LFO's rate follows the tempo: it needs a tempo.
DocumentFixture& tempo_reader(DocumentFixture& f, const ClipId& id)
{
    // The tempo only modulates the rate and is not its base; a modulation alone is enough to raise
    // the need.
    return f.clip(id, corvane_test::stack_core())
        .modulator(id, wave, corvane_test::lfo(1.0f, true))
        .modulation(id, wave_rate, tempo, 1.0f);
}

TEST(ContextNeeds, ATempoNeedRisesUnlessStoredBasedOrPlacedByATimeline)
{
    const ClipId reader = clip(1);
    const ClipId silent = clip(2);
    const ClipInputId given = id_with<ClipInputId>(2, 1);
    DocumentFixture f;
    tempo_reader(f, reader);
    f.clip(silent, corvane_test::stack_core());
    // Plays the reader as it is.
    f.clip(clip(10), corvane_test::stack_core()).instance(clip(10), instance(10), reader);
    // Gives the reader a tempo.
    f.clip(clip(11), corvane_test::stack_core())
        .instance(clip(11), instance(11), reader)
        .instance_tempo(clip(11), instance(11), 90.0f);
    // Bases the reader's tempo on an input of its own.
    f.clip(clip(12), corvane_test::stack_core())
        .instance(clip(12), instance(12), reader)
        .input(clip(12), given, corvane_test::decimal_input(120.0f, 20.0f, 999.0f))
        .base(clip(12), InputPath{InputPath::InstanceContext{instance(12), ContextKind::tempo}},
              Source::input(given));
    // A timeline hands its own tempo to what it places.
    f.clip(clip(13), timeline_core()).instance(clip(13), instance(13), reader);
    // A timeline reading the tempo itself.
    f.clip(clip(14), timeline_core())
        .instance(clip(14), instance(14), reader)
        .modulator(clip(14), wave, corvane_test::lfo(1.0f, true))
        .modulation(clip(14), wave_rate, tempo, 1.0f);
    // Modulates by the tempo the tempo context of a clip that needs none.
    f.clip(clip(15), corvane_test::stack_core())
        .instance(clip(15), instance(15), silent)
        .modulation(clip(15), InputPath{InputPath::InstanceContext{instance(15), ContextKind::tempo}}, tempo,
                    1.0f);
    // The same onto a clip that needs the tempo, whose context is not based.
    f.clip(clip(16), corvane_test::stack_core())
        .instance(clip(16), instance(16), reader)
        .instance_tempo(clip(16), instance(16), 90.0f)
        .modulation(clip(16), InputPath{InputPath::InstanceContext{instance(16), ContextKind::tempo}}, tempo,
                    1.0f);
    // Two levels up through a plain stack.
    f.clip(clip(17), corvane_test::stack_core()).instance(clip(17), instance(17), clip(10));

    // A need rises through each plain instance: 17 plays 10, 10 plays the reader, so both need the
    // tempo. A stored tempo (11), a base (12) or a timeline (13) ends it. Clip 14 needs the tempo
    // for its own LFO, not for what it places. In 15 the modulated context belongs to a clip that
    // reads no tempo, so the modulation does not count; in 16 the reader does use it, and the
    // stored 90 does not cancel the tempo added on top.
    const std::map<ClipId, ContextKinds> expected = {
        {reader, needs_tempo},   {silent, {}},   {clip(10), needs_tempo},
        {clip(11), {}},          {clip(12), {}}, {clip(13), {}},
        {clip(14), needs_tempo}, {clip(15), {}}, {clip(16), needs_tempo},
        {clip(17), needs_tempo},
    };
    // Seed 0 stands for the plain document and the others go to the fixture; the needs must come
    // out the same for each of the three documents.
    for (std::uint32_t seed : {0u, 1u, 2u})
    {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const Document document = seed == 0 ? f.document() : f.document(seed);
        const auto needs = context_needs_by_clip(document);
        // The answer is copied into an ordered map of the expected type, so the order in which it
        // is iterated does not matter.
        EXPECT_EQ((std::map<ClipId, ContextKinds>(needs.begin(), needs.end())), expected);
    }
}

TEST(ContextNeeds, TwoClipsHoldingEachOtherTerminateAndOnlyTheFirstIsMemoised)
{
    const ClipId first = clip(1);
    const ClipId second = clip(2);
    DocumentFixture f;
    tempo_reader(f, first);
    // The first clip exists already, made by tempo_reader, so it can take an instance here. It
    // plays the second and the second plays it back, which closes the loop.
    f.clip(second, corvane_test::stack_core())
        .instance(first, instance(1), second)
        .instance(second, instance(2), first);
    const Document document = f.document();
    ContextNeedsMemo memo(document);
    // The walk goes from the first clip to the second and meets the first again while that one is
    // still open. The second's answer then rests on an unfinished one, so it is not kept; the
    // first's is final once the walk is back where it began, at depth 0.
    const ContextNeeds needs = clip_context_needs(memo, first);
    EXPECT_EQ(needs.kinds, needs_tempo);
    EXPECT_EQ(needs.lowest, 0u);
    // The stack has to be empty again after a question, since the same memo goes on to answer the
    // next ones.
    EXPECT_TRUE(memo.stack.empty());
    EXPECT_TRUE(memo.memo.contains(first));
    EXPECT_FALSE(memo.memo.contains(second));
    // Asked for directly, the second clip gets a final answer that can be kept. It reads no tempo
    // itself and needs one only through the first.
    EXPECT_EQ(clip_context_needs(memo, second).kinds, needs_tempo);
    EXPECT_TRUE(memo.memo.contains(second));
    // A clip the document does not hold answers with the default needs instead of stopping.
    EXPECT_EQ(clip_context_needs(memo, clip(99)), ContextNeeds{});
}

TEST(HandedTempo, TheDocumentTempoOrATimelinesBpmClamped)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        float document_tempo;
        // Adds the clip under test to a fixture whose document tempo is already set.
        std::function<void(DocumentFixture&, const ClipId&)> make;
        // Empty when no tempo can be worked out for the clip.
        std::optional<TempoRange> handed;
    };
    // No case adds a modulator of this id to a clip, so a source naming it dangles.
    const ModulatorId gone = id_with<ModulatorId>(9, 9);
    const ClipInputId flag = id_with<ClipInputId>(3, 1);
    const std::vector<Case> cases = {
        {"a stack hands the document tempo as held", 0.0f,
         [](DocumentFixture& f, const ClipId& id) { f.clip(id, corvane_test::stack_core()); },
         TempoRange{0.0, 0.0}},
        {"a timeline's stored bpm", 120.0f,
         [](DocumentFixture& f, const ClipId& id)
         { f.clip(id, timeline_core()).core_value(id, "bpm", ScalarValue::decimal(90.0f)); },
         TempoRange{90.0, 90.0}},
        {"a timeline's bpm reaching past both ends", 120.0f,
         [](DocumentFixture& f, const ClipId& id)
         {
             // The swing has to pass both limits: 600 - 700 is -100 and 600 + 700 is 1300, which
             // clamp to 20 and 999.
             f.clip(id, timeline_core())
                 .core_value(id, "bpm", ScalarValue::decimal(600.0f))
                 .modulator(id, wave, corvane_test::lfo(1.0f, true))
                 .modulation(id, bpm, Source::modulator(wave), 700.0f);
         },
         TempoRange{20.0, 999.0}},
        {"a timeline following a zero document tempo", 0.0f,
         [](DocumentFixture& f, const ClipId& id) { f.clip(id, timeline_core()).base(id, bpm, tempo); },
         TempoRange{20.0, 20.0}},
        {"a timeline following an infinite document tempo", inf,
         [](DocumentFixture& f, const ClipId& id) { f.clip(id, timeline_core()).base(id, bpm, tempo); },
         TempoRange{999.0, 999.0}},
        {"a bpm modulated by a source that is gone", 120.0f,
         [&](DocumentFixture& f, const ClipId& id)
         { f.clip(id, timeline_core()).modulation(id, bpm, Source::modulator(gone), 1.0f); },
         std::nullopt},
        {"a bpm based on a bool input", 120.0f,
         [&](DocumentFixture& f, const ClipId& id)
         {
             // The input exists, so nothing dangles here; the base fails because a bool cannot
             // drive a numeric bpm.
             f.clip(id, timeline_core())
                 .input(id, flag, corvane_test::bool_input(true))
                 .base(id, bpm, Source::input(flag));
         },
         std::nullopt},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        DocumentFixture f;
        f.tempo(test.document_tempo);
        test.make(f, clip(1));
        const Document document = f.document();
        EXPECT_EQ(handed_tempo(document, clip(1)), test.handed);
        // Clip 2 is not in the document in any case, and a missing clip hands on no tempo.
        EXPECT_EQ(handed_tempo(document, clip(2)), std::nullopt);
    }
}

TEST(BindingIssuesIndex, TheFirstIssuePerTargetAndPerInstanceWins)
{
    const ClipId holder = clip(1);
    const ClipId child = clip(2);
    const ClipInputId first_input = id_with<ClipInputId>(4, 1);
    const ClipInputId second_input = id_with<ClipInputId>(4, 2);
    const ClipInputId flag = id_with<ClipInputId>(4, 9);
    const InputPath first{InputPath::InstanceInput{instance(1), first_input}};
    const InputPath second{InputPath::InstanceInput{instance(1), second_input}};
    DocumentFixture f;
    // The flag feeds decimal inputs three times, so there are three type mismatches: the base of
    // `second`, then the base and the modulation of `first`. The base of `second` is bound ahead
    // of that of `first` on purpose, so binding order and the expected winner differ.
    f.clip(child, corvane_test::stack_core())
        .input(child, first_input, corvane_test::decimal_input(0.0f, 0.0f, 1.0f))
        .input(child, second_input, corvane_test::decimal_input(0.0f, 0.0f, 1.0f))
        .clip(holder, corvane_test::stack_core())
        .instance(holder, instance(1), child)
        .input(holder, flag, corvane_test::bool_input(true))
        .base(holder, second, Source::input(flag))
        .base(holder, first, Source::input(flag))
        .modulation(holder, first, Source::input(flag), 1.0f);
    const Document document = f.document(3);
    const BindingIssuesIndex index = binding_issues_index(document.clips.at(holder), document);
    // The role tells the two issues on `first` apart: the base's is kept and the modulation's is
    // dropped.
    const DocumentIssue first_base{
        DocumentIssue::SourceTypeMismatch{first, Source::input(flag), SourceRole::base}};
    const DocumentIssue second_base{
        DocumentIssue::SourceTypeMismatch{second, Source::input(flag), SourceRole::base}};
    // Three issues fold into two targets, since two of them share `first`.
    EXPECT_EQ(index.by_target.size(), 2u);
    EXPECT_EQ(index.by_target.at(first), first_base);
    EXPECT_EQ(index.by_target.at(second), second_base);
    EXPECT_EQ(index.by_instance.size(), 1u);
    // Both targets belong to one instance, so they compete for a single entry. `first` wins
    // although its base was bound later.
    EXPECT_EQ(index.by_instance.at(instance(1)), first_base);
}

} // namespace build_timing_context_needs_test
