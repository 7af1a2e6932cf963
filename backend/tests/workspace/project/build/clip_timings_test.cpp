// The clip timings of a build: which clips are shown and how, the records with their instances in
// identifier order, tempo numbers in the order of the walk, the finding that explains each unknown value,
// and validation only when something is unknown.

#include "backend/src/workspace/project/build/clip_timings.h"

#include "backend/src/mapping/messages.h"
#include "backend/tests/mapping/support.h"
#include "backend/tests/support/log_sinks.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/debug_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace workspace_project_build_clip_timings_test
{

using namespace mapping_support;
using backend_test::LoggedRecord;
using backend_test::RecordingSink;
using backend_test::ScopedSink;
using corvane::build::LeaveOutReason;
using corvane::build::LeftOutMap;
using corvane::build::timing::ClipTiming;
using corvane::build::timing::ClipTimings;
using corvane::build::timing::ExtentOrUnknown;
using corvane::build::timing::InstanceTiming;
using corvane::build::timing::TempoPair;
using corvane::build::timing::UnknownExtent;
using corvane::document::AssetId;
using corvane::document::ClipId;
using corvane::document::ClipInputId;
using corvane::document::Diagnostic;
using corvane::document::Document;
using corvane::document::DocumentIssue;
using corvane::document::InstanceId;
using corvane::document::Source;

// An infinite bound stands for one the view must leave out: the timing table passes seconds(1,
// inf) and expects seconds_view(1, std::nullopt).
constexpr double inf = std::numeric_limits<double>::infinity();

// Four clips shared by the tests below. The letters carry no roles: a case decides through its
// roots and left-out map which of them are timed, left out or merely present in the document.
const ClipId a = clip_id(1);
const ClipId b = clip_id(2);
const ClipId c = clip_id(3);
const ClipId d = clip_id(4);
const AssetId asset = corvane_test::id_with<AssetId>(0xa5, 1);
// The same source goes into the issue a record carries and into the finding that must explain it,
// so the two can be matched by value.
const Source dangling = Source::input(corvane_test::id_with<ClipInputId>(0x20, 9));
// An issue names the asset but no clip. The clip comes from the UnknownExtent or left-out entry
// that holds the issue, and both are needed to pick the finding MissingAsset{a, asset}.
const DocumentIssue missing_asset{DocumentIssue::MissingAsset{asset}};
// A cycle issue carries no clips, while the finding lists the members of the cycle. A match
// therefore rests on the charged clip being one of the members, as b is in {b, d}.
const DocumentIssue cycle{DocumentIssue::DependencyCycle{}};

// A validation that answers with fixed findings and counts its calls.
struct FixedValidation
{
    // Returned in this order on each call. Some cases put findings that explain nothing ahead of
    // the right one, so taking the first finding would fail them.
    std::vector<Diagnostic> findings;
    // Counts calls of the hook, not findings. The tests compare it with 0 or 1, since one
    // validation has to serve all the unknown values of a mapping.
    int calls = 0;

    // The returned function holds a pointer to this object. The object must stay in place and
    // outlive the function, or the count would be written to a dead or different object.
    backend::workspace::project::build::ValidateDocument hook()
    {
        return [this](const Document&)
        {
            ++calls;
            return findings;
        };
    }
};

// The mapping walks the document's clips only to find the left-out ones.
Document document_of(const std::vector<ClipId>& clips)
{
    // Every clip gets a plain stack core, with no instances and no inputs. The timings under test
    // come from the records built by hand, so these documents need not agree with them.
    corvane_test::DocumentFixture fixture;
    for (const ClipId& clip : clips)
        fixture.clip(clip, corvane_test::stack_core());
    return fixture.document();
}

// Builds a record without instances; cases that need some emplace them afterwards. Leaving out the
// clock gives the default one, which the view shows as an absent clock.
ClipTiming record_of(ExtentOrUnknown own, ClipTiming::Clock clock = {})
{
    ClipTiming record;
    record.own = std::move(own);
    record.clock = std::move(clock);
    return record;
}

// The expected counterpart of record_of: the defaults describe a record with neither a clock nor
// instances. The last braces wrap the pairs as the entries of the instance map.
answer::TimingEntryView
entry_view(answer::TimingView own, std::optional<answer::ClockView> clock = std::nullopt,
           std::vector<std::pair<InstanceId, answer::InstanceTimingView>> instances = {})
{
    return answer::TimingEntryView{std::move(own), std::move(clock), {std::move(instances)}};
}

// The number is the record's index in the build, so two clips with the same number share one
// timing. It says only that a record exists: the extent inside that record may still be unknown.
answer::ClipTimingStatus known(std::uint32_t number)
{
    return answer::ClipTimingStatus{number};
}

// Pass std::nullopt for a value that stays unknown with no finding to explain it. The mapping is
// then also expected to log an error.
answer::TimingUnknown because(std::optional<Diagnostic> finding)
{
    return answer::TimingUnknown{std::move(finding)};
}

// One row of HandBuiltBuilds: the build to map, what validation would answer, and the view and
// number of validations expected. The rows are filled by position, so the order of the fields
// matters.
struct HandBuiltCase
{
    const char* name;
    // Clips put into the document. A clip listed here but found in neither roots nor left_out must
    // not appear in the view.
    std::vector<ClipId> clips;
    // A record's position here is its number, which roots and the instances refer to.
    std::vector<ClipTiming> records;
    // Maps a clip to the index of its record. Several clips may name one index, and a record may
    // be reached by no clip at all.
    std::unordered_map<ClipId, std::uint32_t> roots;
    // Clips the build gave up on. Only some reasons make a clip visible: an Issue does, while
    // DependsOnLeftOut and FunctionIdCollision do not.
    LeftOutMap left_out;
    std::vector<Diagnostic> findings;
    answer::ClipTimingsView expected;
    // Expected calls of the hook: 0 when every shown value is known, 1 as soon as one is unknown,
    // however many there are.
    int validations;
};

// Three instances of one record, each binding that record's tempo to one of its own.
HandBuiltCase instances_case()
{
    // The tempo of the played record. All three instances name it, so it must be numbered once, as
    // 0, and be found again each time.
    const Tempo named = root_tempo(b, 120.0, 120.0);
    // The bounds are 120 for every n and only the constant in the key differs. The three bound
    // tempi therefore get numbers of their own although their ranges are equal.
    auto bound = [&](int n) { return Tempo{ValueKey{ValueKey::Constant{double(n)}}, 120.0, 120.0}; };
    // The holder's own extent is in seconds and it has no clock, so it uses up no tempo number.
    // The first number goes to the first instance's pair.
    ClipTiming holder = record_of(Extent{seconds(0, 0), seconds(1, 1), seconds(1, 1)});
    // Inserted in ascending order, which the hash map does not keep.
    for (int n = 1; n <= 3; ++n)
        holder.instances.emplace(instance_id(n), InstanceTiming{{TempoPair{named.key, bound(n).key}},
                                                                Extent{seconds(0, 0), beats(bound(n), 4, 4),
                                                                       beats(bound(n), 4, 4)},
                                                                1});
    // Record 1, the one the instances refer to. It is walked after the holder, when its tempo
    // already has number 0, so it adds nothing to the tempo table.
    ClipTiming played = record_of(Extent{seconds(0, 0), beats(named, 4, 4), beats(named, 4, 4)}, named);

    answer::ClipTimingsView view;
    view.clips.entries = {{a, known(0)}, {b, known(1)}};
    // Instance n is expected with bound tempo n. Instance 1 takes 0 for the named tempo and 1 for
    // its own, then instances 2 and 3 reuse 0 and take 2 and 3. Walking the hash map in its own
    // order could visit instance 3 first and give its tempo number 1. Numbering the extents before
    // the pairs would give 0 to a bound tempo.
    std::vector<std::pair<InstanceId, answer::InstanceTimingView>> instances;
    for (std::uint32_t n = 1; n <= 3; ++n)
        instances.emplace_back(
            instance_id(n),
            answer::InstanceTimingKnown{
                answer::TimingSpans{seconds_view(0, 0), beats_view(4, 4, n), beats_view(4, 4, n)},
                1,
                {{{0, n}}}});
    const answer::TimingSpans seconds_spans{seconds_view(0, 0), seconds_view(1, 1), seconds_view(1, 1)};
    view.timings.entries = {
        {0, entry_view(seconds_spans, std::nullopt, instances)},
        {1, entry_view(answer::TimingSpans{seconds_view(0, 0), beats_view(4, 4, 0), beats_view(4, 4, 0)},
                       answer::ClockView{std::uint32_t{0}})},
    };
    // Four entries with the same range: tempi are told apart by key as well as by bounds, so equal
    // numbers in the view do not merge them.
    view.tempi.entries = {{0, {120, 120}}, {1, {120, 120}}, {2, {120, 120}}, {3, {120, 120}}};
    return {"instances in ascending identifier order, each named tempo before its bound one",
            {a, b},
            {holder, played},
            {{a, 0}, {b, 1}},
            {},
            {},
            view,
            0};
}

// Rows for HandBuiltBuilds. Each row is a build that is consistent only as far as its point needs,
// which lets it combine states that are awkward to reach by compiling a document.
std::vector<HandBuiltCase> hand_built_cases()
{
    const Tempo fast = root_tempo(a, 120.0, 120.0);
    const Tempo slow = root_tempo(a, 60.0, 60.0);    // same key, another range
    const Tempo other = root_tempo(b, 120.0, 120.0); // same range, another key
    // Each finding pairs an issue with the clip charged for it. The mapping has to return these
    // exact values, so they are used both as the validation's answer and in the expected views.
    const Diagnostic missing_finding = Diagnostic::MissingAsset{a, asset};
    const Diagnostic cycle_finding = Diagnostic::DependencyCycle{{b, d}};
    const Diagnostic dangling_finding = Diagnostic::DanglingSource{a, dangling};

    std::vector<HandBuiltCase> cases;
    // An empty build maps to a default view and never asks for validation.
    cases.push_back({"nothing timed and nothing left out", {}, {}, {}, {}, {}, {}, 0});
    {
        // Both clips point to record 0, so the view has two clip entries but a single timing. Each
        // bound is dropped on its own: (1, inf) keeps its 1, while (-inf, inf) keeps neither side
        // but is still a span in seconds.
        answer::ClipTimingsView view;
        view.clips.entries = {{a, known(0)}, {b, known(0)}};
        view.timings.entries = {
            {0, entry_view(answer::TimingSpans{seconds_view(0, 0), seconds_view(1, std::nullopt),
                                               seconds_view(std::nullopt, std::nullopt)})}};
        cases.push_back({"two clips of one timing; bounds that are not finite are absent",
                         {a, b},
                         {record_of(Extent{seconds(0, 0), seconds(1, inf), seconds(-inf, inf)})},
                         {{a, 0}, {b, 0}},
                         {},
                         {},
                         view,
                         0});
    }
    // Clip a depends on a left-out clip, b collides with another identifier, and c is in neither
    // map. None of them counts as an unknown value, so the view stays empty and validation is not
    // run.
    cases.push_back({"clips left out without a reason, or in neither map, are not shown",
                     {a, b, c},
                     {},
                     {},
                     {{a, LeaveOutReason{LeaveOutReason::DependsOnLeftOut{{b}}}},
                      {b, LeaveOutReason{LeaveOutReason::FunctionIdCollision{c}}}},
                     {},
                     {},
                     0});
    {
        // The first finding also names a, but it is about a missing name and does not match the
        // asset issue. The mapping has to pass over it and take the second. The clip has no
        // record, so the timings stay empty.
        answer::ClipTimingsView view;
        view.clips.entries = {{a, because(missing_finding)}};
        cases.push_back({"a clip left out with a reason, explained by its own error",
                         {a},
                         {},
                         {},
                         {{a, LeaveOutReason{LeaveOutReason::Issue{missing_asset}}}},
                         {Diagnostic::PublicClipUnnamed{a}, missing_finding},
                         view,
                         1});
    }
    {
        // Clip a is in both maps, and its record wins. As the left-out reason is not shown, it
        // needs no explanation and validation stays at 0 calls. The zero spans are known values
        // and must not be mistaken for absent ones.
        answer::ClipTimingsView view;
        view.clips.entries = {{a, known(0)}};
        view.timings.entries = {
            {0, entry_view(answer::TimingSpans{seconds_view(0, 0), seconds_view(0, 0), seconds_view(0, 0)})}};
        cases.push_back({"a timed clip shows its timing, left out or not",
                         {a},
                         {record_of(Extent{seconds(0, 0), seconds(0, 0), seconds(0, 0)})},
                         {{a, 0}},
                         {{a, LeaveOutReason{LeaveOutReason::Issue{missing_asset}}}},
                         {},
                         view,
                         0});
    }
    cases.push_back(instances_case());
    {
        // Walk of the three records: record 0 gives fast number 0; record 1 meets fast again, then
        // gives its clock's tempo number 1; record 2 brings slow, which has the key of fast but a
        // range of 60, and gets number 2.
        answer::ClipTimingsView view;
        view.clips.entries = {{a, known(0)}, {b, known(1)}, {c, known(2)}};
        const answer::TimingSpans in_fast{seconds_view(0, 0), beats_view(2, 2, 0), beats_view(2, 2, 0)};
        view.timings.entries = {
            {0, entry_view(in_fast)},
            {1, entry_view(in_fast, answer::ClockView{std::uint32_t{1}})},
            {2, entry_view(answer::TimingSpans{seconds_view(0, 0), beats_view(2, 2, 2), beats_view(2, 2, 2)},
                           answer::ClockView{std::uint32_t{2}})},
        };
        view.tempi.entries = {{0, {120, 120}}, {1, {120, 120}}, {2, {60, 60}}};
        const Extent fast_extent{seconds(0, 0), beats(fast, 2, 2), beats(fast, 2, 2)};
        cases.push_back(
            {"a tempo named by two timings keeps its number; another range or key takes a new one",
             {a, b, c},
             {record_of(fast_extent), record_of(fast_extent, other),
              record_of(Extent{seconds(0, 0), beats(slow, 2, 2), beats(slow, 2, 2)}, slow)},
             {{a, 0}, {b, 1}, {c, 2}},
             {},
             {},
             view,
             0});
    }
    {
        // The holder's own extent is known while its clock is not: each part of a record is
        // explained separately, and one unknown part does not hide the others.
        ClipTiming holder =
            record_of(Extent{seconds(0, 0), seconds(1, 1), seconds(1, 1)},
                      UnknownExtent{DocumentIssue{DocumentIssue::DanglingSource{dangling}}, a});
        // Two ways an instance can be unknown. The first has no timing at all and shows only a
        // finding. The second has a record and a tempo list, and only its extent is unknown, so
        // the view keeps record number 1 beside the finding.
        holder.instances.emplace(instance_id(1), UnknownExtent{cycle, b});
        holder.instances.emplace(instance_id(2), InstanceTiming{{}, UnknownExtent{missing_asset, a}, 1});
        answer::ClipTimingsView view;
        // The clips b and d are in the document but have neither a root nor a left-out entry, so
        // they are not shown, although b is named as the cause of an unknown instance.
        view.clips.entries = {{c, known(0)}, {a, known(1)}};
        view.timings.entries = {
            {0, entry_view(answer::TimingSpans{seconds_view(0, 0), seconds_view(1, 1), seconds_view(1, 1)},
                           answer::ClockView{because(dangling_finding)},
                           {{instance_id(1), because(cycle_finding)},
                            {instance_id(2), answer::InstanceTimingKnown{because(missing_finding), 1, {}}}})},
            {1, entry_view(because(missing_finding))},
        };
        // Four values are unknown here: the clock, both instances and the own extent of record 1.
        // They share one validation. The cycle finding {b, d} fits the first instance because it
        // is charged to b.
        cases.push_back({"an unknown clock and instances take the findings of the clips they name",
                         {a, b, c, d},
                         {holder, record_of(UnknownExtent{missing_asset, a})},
                         {{c, 0}, {a, 1}},
                         {},
                         {cycle_finding, dangling_finding, missing_finding},
                         view,
                         1});
    }
    return cases;
}

TEST(MapDocument, HandBuiltBuilds)
{
    for (const HandBuiltCase& test : hand_built_cases())
    {
        SCOPED_TRACE(test.name);
        // The validation hook ignores this document. The mapping still needs it to find the clips
        // that were left out.
        const Document document = document_of(test.clips);
        corvane::build::Build build;
        build.timings = std::make_shared<const ClipTimings>(ClipTimings{test.records, test.roots});
        build.left_out = test.left_out;
        // Made anew for each row, so calls starts at 0 and the count belongs to this row alone.
        FixedValidation validation{test.findings};
        RecordingSink log;
        // The sink has to be in place before the mapping runs. It is declared after the log it
        // writes to, so it is taken down before that log is destroyed.
        const ScopedSink installed(log);
        EXPECT_EQ(backend::workspace::project::build::map_document(document, build, validation.hook()),
                  test.expected);
        EXPECT_EQ(validation.calls, test.validations);
        // Every unknown value in the table has a matching finding, so an error in the log means
        // that the lookup missed one.
        EXPECT_TRUE(log.records().empty());
    }
}

// Covers records whose own extent is unknown, including one that no finding explains: it must be
// shown as unknown without a finding and be reported once in the log.
TEST(MapDocument, UnknownOwnExtentsTakeTheErrorOfTheClipTheyName)
{
    const Diagnostic own_error = Diagnostic::MissingAsset{a, asset};
    // The cycle lists b and c but not d. A lookup by the clip that owns the record, d, would find
    // nothing; only the charged clip b leads to this finding.
    const Diagnostic other_clips_error = Diagnostic::DependencyCycle{{b, c}};
    const Document document = document_of({a, b, c, d});
    corvane::build::Build build;
    // The second record is d's, charged to b, whose cycle keeps d from being timed.
    build.timings = std::make_shared<const ClipTimings>(
        ClipTimings{{record_of(UnknownExtent{missing_asset, a}), record_of(UnknownExtent{cycle, b}),
                     record_of(UnknownExtent{missing_asset, d})},
                    {{a, 0}, {d, 1}}});
    // d has a warning only, which explains nothing.
    FixedValidation validation{{own_error, other_clips_error, Diagnostic::PublicClipUnnamed{d}}};
    // The log matters here: the one unexplained value has to be reported, and the explained ones
    // must not be.
    RecordingSink log;
    const ScopedSink installed(log);

    const answer::ClipTimingsView view =
        backend::workspace::project::build::map_document(document, build, validation.hook());

    answer::IdMap<std::uint32_t, answer::TimingEntryView> expected;
    expected.entries = {{0, entry_view(because(own_error))},
                        {1, entry_view(because(other_clips_error))},
                        {2, entry_view(because(std::nullopt))}};
    EXPECT_EQ(view.timings, expected);
    // The log names the clip charged with the unknown value and the text of its issue, which is
    // what a reader needs to trace a value that has no finding.
    const LoggedRecord unexplained{
        base::log::Level::error,
        "vessik::mapping",
        "No diagnostic explains an unknown clip timing",
        {{"clip", d.to_string()}, {"reason", corvane::document::debug_text(missing_asset)}}};
    // Comparing the whole list proves that there is exactly one error: the records explained by
    // own_error and other_clips_error add none.
    EXPECT_EQ(log.records(), std::vector<LoggedRecord>{unexplained});
    // Three unknown values and one failed lookup still cost a single validation.
    EXPECT_EQ(validation.calls, 1);
}

// Here the build comes from compiling the document, not from records written by hand, so the cases
// also hold the mapping to what a real build contains.
TEST(MapDocument, ValidatesACompiledDocumentOnlyWhenSomethingIsUnknown)
{
    // The names say what each instance plays: into_b sits in a, into_a sits in b and closes the
    // cycle, and holder_of_a sits in c.
    const InstanceId into_b = instance_id(1), into_a = instance_id(2), holder_of_a = instance_id(3);
    {
        SCOPED_TRACE("every timing known");
        corvane_test::DocumentFixture fixture;
        fixture.clip(a, corvane_test::stack_core())
            .clip(b, corvane_test::stack_core())
            .instance(a, into_b, b);
        const Document document = fixture.document();
        CountingValidation validation;
        // The compiled build is a temporary that ends with this statement. Only the returned view
        // is used afterwards.
        const answer::ClipTimingsView view =
            backend::workspace::project::build::map_document(document, compiled(document), validation.hook());
        EXPECT_EQ(validation.calls, 0);
        EXPECT_EQ(view.clips.size(), 2u);
    }
    {
        // a plays b and b plays a, so neither can be timed. c is outside the cycle and gets a
        // record, but what it plays is unknown.
        SCOPED_TRACE("a cycle and a clip that plays it");
        corvane_test::DocumentFixture fixture;
        fixture.clip(a, corvane_test::stack_core()).clip(b, corvane_test::stack_core());
        fixture.instance(a, into_b, b).instance(b, into_a, a);
        fixture.clip(c, corvane_test::stack_core()).instance(c, holder_of_a, a);
        const Document document = fixture.document();
        const corvane::build::Build build = compiled(document);
        CountingValidation validation;
        RecordingSink log;
        const ScopedSink installed(log);
        const answer::ClipTimingsView view =
            backend::workspace::project::build::map_document(document, build, validation.hook());
        // a, b, the own extent of c and its instance are all unknown, and one validation explains
        // all four.
        EXPECT_EQ(validation.calls, 1);
        EXPECT_TRUE(log.records().empty());

        const Diagnostic cycle_finding = Diagnostic::DependencyCycle{{a, b}};
        // The number is read from the build instead of being written as 0, so the test does not
        // depend on how the compiler orders its records.
        const std::uint32_t number = build.timings->roots.at(c);
        answer::ClipTimingsView expected;
        // The members of the cycle have no record and show the finding directly. c shows a record
        // number, and the unknown extent appears one step further on, in that record.
        expected.clips.entries = {
            {a, because(cycle_finding)}, {b, because(cycle_finding)}, {c, known(number)}};
        // The holder is unknown for the cycle of the clip it plays.
        expected.timings.entries = {{number, entry_view(because(cycle_finding), std::nullopt,
                                                        {{holder_of_a, because(cycle_finding)}})}};
        // Compares the whole view, which also requires an empty tempo table: no known value here
        // is measured in beats.
        EXPECT_EQ(view, expected);
    }
}

// Compiles three levels, a stack over a timeline over two notes clips with three different tempi,
// and checks every number in the resulting view.
TEST(MapDocument, NumbersTempiInTheOrderOfTheWalkOnANestedDocument)
{
    using corvane::document::clip::core::AnyClipCore;
    using corvane::document::clip::core::timeline::Beats;
    namespace core = corvane::document::clip::core;
    // A stack of a timeline at 100 bpm whose items are notes at the default 120 bpm and at 90 bpm.
    const ClipId stack = clip_id(0x10), line = clip_id(0x11), first = clip_id(0x12), second = clip_id(0x13);
    const InstanceId of_line = instance_id(0x21), of_first = instance_id(0x22), of_second = instance_id(0x23);
    constexpr std::int64_t beat = Beats::ticks_per_beat;
    // Both notes clips are 4 beats long and differ only in tempo: the first keeps the default and
    // the second sets 90. The length in seconds therefore differs, 2 s against 2.666… s.
    corvane_test::DocumentFixture fixture;
    fixture.clip(first, AnyClipCore(*core::notes::NotesCore::create(Beats{4 * beat})))
        .clip(second, AnyClipCore(*core::notes::NotesCore::create(Beats{4 * beat})))
        .core_value(second, "bpm", corvane::document::ScalarValue::decimal(90.0f));
    core::timeline::Timeline timeline = *core::timeline::Timeline::create(Beats{8 * beat});
    const corvane::document::LaneId lane = corvane_test::id_with<corvane::document::LaneId>(0x50, 1);
    // The lane has to exist before items can be placed on it.
    timeline.insert_lane(0, lane, core::timeline::Lane{});
    // The items start at beats 0 and 4, so by count of beats they fill the 8-beat timeline
    // exactly. They are placed under the instance identifiers that the fixture later binds to the
    // two notes clips.
    ASSERT_TRUE(timeline.place_item(lane, of_first, Beats{0}).ok());
    ASSERT_TRUE(timeline.place_item(lane, of_second, Beats{4 * beat}).ok());
    // The timeline is moved into the clip here, so all lanes and items must be in it by now. The
    // instances must use the same identifiers as the placed items.
    fixture.clip(line, AnyClipCore(std::move(timeline)))
        .instance(line, of_first, first)
        .instance(line, of_second, second)
        .core_value(line, "bpm", corvane::document::ScalarValue::decimal(100.0f));
    fixture.clip(stack, corvane_test::stack_core()).instance(stack, of_line, line);
    const Document document = fixture.document();
    const corvane::build::Build build = compiled(document);
    // One record for each clip, as no two of them have the same timing. The assertion stops the
    // test before the lookups below if the build is not the one it reasons about.
    ASSERT_EQ(build.timings->records.size(), 4u);

    // Called without a validation hook, which is enough here because every timing is known.
    const answer::ClipTimingsView view = backend::workspace::project::build::map_document(document, build);

    // The notes' records come first, in the order the build timed them; their tempi are numbered in that
    // order, then the timeline's own. The stack's instance names all three, each bound to itself.
    const std::uint32_t first_record = build.timings->roots.at(first),
                        second_record = build.timings->roots.at(second);
    const std::uint32_t line_record = build.timings->roots.at(line),
                        stack_record = build.timings->roots.at(stack);
    // The build may time the two notes clips in either order, so their numbers follow from their
    // records. If first has the lower record, 120 bpm is number 0 and 90 bpm is 1; otherwise they
    // swap. The timeline comes after both, so 100 bpm is 2 either way.
    const std::uint32_t at_120 = first_record < second_record ? 0 : 1, at_90 = 1 - at_120, at_100 = 2;
    // Both notes clips have the same spans in beats and differ only in the tempo number those
    // beats refer to.
    auto notes = [](std::uint32_t tempo) {
        return answer::TimingSpans{beats_view(0, 0, tempo), beats_view(4, 4, tempo), beats_view(4, 4, tempo)};
    };
    // The second item ends 4 beats at 100 bpm and 4 beats at 90 bpm in: 2.4 s + 2.666… s.
    const answer::TimingSpans line_spans{beats_view(0, 0, at_100), beats_view(8, 8, at_100),
                                         seconds_view(5.066666666666666, 5.066666666666666)};
    answer::ClipTimingsView expected;
    expected.clips.entries = {{first, known(first_record)},
                              {second, known(second_record)},
                              {line, known(line_record)},
                              {stack, known(stack_record)}};
    // Each instance repeats the spans of the record it plays, since every tempo is bound to
    // itself. The stack has no clock, and its only instance gives it the timeline's spans. That
    // instance lists the timeline's own tempo first, then those of the two items.
    expected.timings.entries = {
        {first_record, entry_view(notes(at_120), answer::ClockView{at_120})},
        {second_record, entry_view(notes(at_90), answer::ClockView{at_90})},
        {line_record,
         entry_view(
             line_spans, answer::ClockView{at_100},
             {{of_first, answer::InstanceTimingKnown{notes(at_120), first_record, {{{at_120, at_120}}}}},
              {of_second, answer::InstanceTimingKnown{notes(at_90), second_record, {{{at_90, at_90}}}}}})},
        {stack_record,
         entry_view(
             line_spans, std::nullopt,
             {{of_line,
               answer::InstanceTimingKnown{
                   line_spans, line_record, {{{at_100, at_100}, {at_120, at_120}, {at_90, at_90}}}}}})},
    };
    expected.tempi.entries = {{at_120, {120, 120}}, {at_90, {90, 90}}, {at_100, {100, 100}}};
    EXPECT_EQ(view, expected);
}

} // namespace workspace_project_build_clip_timings_test
