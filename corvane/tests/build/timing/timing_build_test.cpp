// The build's timings: every clip timed as a root but those left out for a cycle or a dangling instance,
// left-out clips with their unknown parts, compiled clips with none.

#include "corvane/src/build/build.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/document.h"
#include "corvane/tests/build/support/document_fixture.h"

#include <gtest/gtest.h>

namespace build_timing_timing_build_test
{

using namespace corvane::build::timing;
using namespace corvane::document;
using clip::core::AnyClipCore;
using clip::core::timeline::Beats;
using corvane_test::id_with;

ClipId clip_id(std::uint64_t n)
{
    return id_with<ClipId>(0x10, n);
}
InstanceId instance(std::uint64_t n)
{
    return id_with<InstanceId>(0x40, n);
}

// The clip must have a timing: one that was left out for a cycle or a dangling instance has none
// to refer to. The reference points into the build's timings, so it holds only as long as the
// build does.
const ExtentOrUnknown& own(const corvane::build::Build& build, ClipId clip)
{
    const ClipTiming* record = build.timings->get(clip);
    EXPECT_NE(record, nullptr);
    return record->own;
}

// An instance entry counts as unknown in two ways: it holds no InstanceTiming at all, or it holds
// one whose extent is unknown. Both are needed, since a played clip can be unknown as a whole or
// only in its extent.
bool any_unknown(const ClipTiming& record)
{
    if (std::holds_alternative<UnknownExtent>(record.own) ||
        std::holds_alternative<UnknownExtent>(record.clock))
        return true;
    for (const auto& [id, entry] : record.instances)
        if (const auto* timing = std::get_if<InstanceTiming>(&entry);
            timing == nullptr || std::holds_alternative<UnknownExtent>(timing->extent))
            return true;
    return false;
}

TEST(BuildTimings, LeftOutClipsAreTimedWithTheirIssues)
{
    const ClipId a = clip_id(1), b = clip_id(2), c = clip_id(3), dangling = clip_id(4), broken = clip_id(5),
                 above_broken = clip_id(6), plain = clip_id(7), timeline = clip_id(8), reader = clip_id(9);
    // No clip below is given this input, so each binding to it dangles.
    const ClipInputId missing = id_with<ClipInputId>(0x20, 9);
    const DocumentIssue dangling_source{DocumentIssue::DanglingSource{Source::input(missing)}};
    const DocumentIssue cycle{DocumentIssue::DependencyCycle{}};

    corvane_test::DocumentFixture f;
    f.clip(a, corvane_test::stack_core()).clip(b, corvane_test::stack_core());
    // The two instances close the cycle: a plays b and b plays a, so neither can be timed before
    // the other.
    f.instance(a, instance(1), b).instance(b, instance(2), a);
    // This clip plays into the cycle but is not on it, so it still gets a timing, with an unknown
    // part.
    f.clip(c, corvane_test::stack_core()).instance(c, instance(3), a);
    // Clip 99 is never added to the document, which makes the instance itself dangle rather than a
    // binding.
    f.clip(dangling, corvane_test::stack_core()).instance(dangling, instance(4), clip_id(99));
    f.clip(plain, corvane_test::stack_core());
    // The played clip is sound here; only the binding that switches its layer dangles. The path is
    // the text "enabled:" followed by the instance's id, so it must name the same instance as the
    // line above.
    f.clip(broken, corvane_test::stack_core())
        .instance(broken, instance(5), plain)
        .base(broken,
              InputPath{InputPath::CoreInput{CoreInputId::checked("enabled:" + instance(5).to_string())}},
              Source::input(missing));
    f.clip(above_broken, corvane_test::stack_core()).instance(above_broken, instance(6), broken);
    // A timeline whose "bpm" dangles hands that issue to a child reading the tempo.
    f.clip(reader, AnyClipCore(*clip::core::notes::NotesCore::create(Beats{Beats::ticks_per_beat})))
        .base(reader, InputPath{InputPath::CoreInput{CoreInputId::checked("bpm")}},
              Source::context(clip::context::ContextKind::tempo));
    {
        // The lane has to exist before an item can be placed on it, and both have to be done
        // before the line is moved into the clip's core. The item and the clip's instance share
        // the id of instance 8, which ties the place on the lane to the clip it plays.
        clip::core::timeline::Timeline line =
            *clip::core::timeline::Timeline::create(Beats{Beats::ticks_per_beat});
        const LaneId lane = id_with<LaneId>(0x50, 1);
        line.insert_lane(0, lane, clip::core::timeline::Lane{});
        EXPECT_TRUE(line.place_item(lane, instance(8), Beats{0}).ok());
        f.clip(timeline, AnyClipCore(std::move(line)))
            .instance(timeline, instance(8), reader)
            .base(timeline, InputPath{InputPath::CoreInput{CoreInputId::checked("bpm")}},
                  Source::input(missing));
    }

    for (std::uint32_t seed : {1u, 2u})
    {
        SCOPED_TRACE(seed);
        const Document document = f.document(seed);
        corvane::build::BuildState state;
        // Compiling succeeds in spite of the cycle and the dangling parts: clips with issues are
        // left out, and the build as a whole does not fail.
        auto built = corvane::build::compile_document(document, state);
        ASSERT_TRUE(built.ok());
        const corvane::build::Build& build = *built;

        for (ClipId untimed : {a, b, dangling})
            EXPECT_EQ(build.timings->get(untimed), nullptr);
        // Nine clips less the three untimed ones leave six roots: c, broken, above_broken, plain,
        // timeline and reader.
        EXPECT_EQ(build.timings->roots.size(), document.clips.size() - 3);

        const ClipTiming& holder_of_cycle = *build.timings->get(c);
        // The cycle is the played clip's issue, not the holder's.
        EXPECT_EQ(std::get<UnknownExtent>(holder_of_cycle.instances.at(instance(3))),
                  (UnknownExtent{cycle, a}));
        EXPECT_EQ(own(build, c), ExtentOrUnknown(UnknownExtent{cycle, a}));

        // The unknown extent names the clip the issue belongs to. One level up, above_broken still
        // names broken, so the origin is not replaced by the clip that plays it.
        EXPECT_EQ(own(build, broken), ExtentOrUnknown(UnknownExtent{dangling_source, broken}));
        EXPECT_EQ(own(build, above_broken), ExtentOrUnknown(UnknownExtent{dangling_source, broken}));

        const ClipTiming& line = *build.timings->get(timeline);
        EXPECT_EQ(line.clock, ClipTiming::Clock(UnknownExtent{dangling_source, timeline}));
        // The tempo the timeline hands down dangles: its own issue.
        EXPECT_EQ(std::get<UnknownExtent>(line.instances.at(instance(8))),
                  (UnknownExtent{dangling_source, timeline}));
        EXPECT_EQ(line.own, ExtentOrUnknown(UnknownExtent{dangling_source, timeline}));

        // The reader is known here although its use in the timeline is not: timed as a root it
        // takes its tempo from the root context, not from the timeline's dangling "bpm".
        for (ClipId compiled : {plain, reader})
        {
            ASSERT_FALSE(build.left_out.contains(compiled));
            EXPECT_FALSE(any_unknown(*build.timings->get(compiled)));
        }
    }
}

} // namespace build_timing_timing_build_test
