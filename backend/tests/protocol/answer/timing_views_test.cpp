/*
 * Checks the JSON of the timing views: clip timings with their tempi, the contexts clips need and
 * provide, and the origins of channel upmixes. Views are built by hand, written through the
 * fixture's helpers and compared with the whole expected text, which fixes member order and number
 * format. Some values are also read back and compared with a view, to show what survives the round
 * trip. Bounds that are absent, infinite or not a number are all written as null.
 */
#include "backend/src/protocol/answer/timing_views.h"

#include "backend/tests/protocol/answer/fixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace protocol_answer_timing_views_test
{

using namespace backend::protocol::answer;
using corvane::document::ChannelId;
using corvane::document::ClipId;
using corvane::document::Diagnostic;
using corvane::document::InstanceId;
using corvane::document::StepId;
using corvane::document::clip::context::ContextKind;
using corvane::document::clip::mixer::ChannelSource;
using protocol_answer_fixture::expect_reads_back;
using protocol_answer_fixture::id_of;
using protocol_answer_fixture::members_written;
using protocol_answer_fixture::written;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

const ClipId clip = id_of<ClipId>(0xc1);
const InstanceId instance = id_of<InstanceId>(0x11);
// Includes the JSON quotes, so it can be joined into an expected text both as a value and as an
// object key.
const std::string clip_text = "\"c1000000-0000-0000-0000-0000000000c1\"";
const std::string instance_text = "\"11000000-0000-0000-0000-000000000011\"";
// A finding as an unknown value's reason, and its text.
const Diagnostic cycle = Diagnostic::DependencyCycle{{clip}};
// The clip stands in it twice, once in the location and once among the members of the cycle,
// because the finding is about the clip it lists.
const std::string cycle_text = R"({"severity":"error","location":{"type":"clips","clips":[)" + clip_text +
                               R"(]},"kind":{"type":"dependency_cycle","members":[)" + clip_text + "]}}";

// The serializer writes a named member, not a complete value, so members_written supplies the
// surrounding object. That is why the expected texts start with {"timings":.
std::string timings_text(const ClipTimingsView& timings)
{
    return members_written([&](base::json::Writer& writer) { serialize_clip_timings(writer, timings); });
}

// Shortens the common range in beats. The last argument goes into the domain and is not a bound:
// beats(0.0, 4.0, 3) is written as min 0.0, max 4.0 and tempo 3.
TimingRangeView beats(std::optional<double> min, std::optional<double> max, std::uint32_t tempo)
{
    return TimingRangeView{min, max, BeatsDomain{tempo}};
}

// Empty parts are still written, as {} for maps and [] for lists, so a reader finds each key
// present.
TEST(ClipTimings, AnEmptyViewWritesEmptyMapsAndLists)
{
    EXPECT_EQ(timings_text(ClipTimingsView{}), R"({"timings":{"clips":{},"timings":{},"tempi":{}}})");
    EXPECT_EQ(members_written([](base::json::Writer& writer) { serialize_clip_contexts(writer, {}); }),
              R"({"contexts":[]})");
    EXPECT_EQ(members_written([](base::json::Writer& writer) { serialize_channel_upmixes(writer, {}); }),
              R"({"upmixes":[]})");
}

TEST(ClipTimings, WritesEveryClipStatusAndTempoWithNumberKeysQuotedAndValuesBare)
{
    ClipTimingsView timings;
    // One row for each state of a clip: a known number, unknown without a reason, and unknown with
    // a finding. The second writes "because":null, so the key does not disappear.
    timings.clips.entries = {
        {clip, ClipTimingStatus{std::uint32_t{12}}},
        {id_of<ClipId>(0xc2), ClipTimingStatus{TimingUnknown{}}},
        {id_of<ClipId>(0xc3), ClipTimingStatus{TimingUnknown{cycle}}},
    };
    // Keys are deliberately out of numeric order. The text below has 0, 4294967295, 7, so entries
    // come out in the order of the list and are not sorted.
    timings.tempi.entries = {
        {0, TempoRangeView{120.0, 999.5}},
        {4294967295u, TempoRangeView{nan, inf}},
        {7, TempoRangeView{-inf, 20.0}},
    };
    // JSON has no NaN or infinity, so both bounds of the second tempo become null, while the third
    // loses only its minimum. JSON object keys must be strings, so the tempo number 7 is written
    // as "7".
    EXPECT_EQ(timings_text(timings),
              R"({"timings":{"clips":{)" + clip_text + R"(:{"type":"known","value":12},)" +
                  R"("c2000000-0000-0000-0000-0000000000c2":{"type":"unknown","because":null},)" +
                  R"("c3000000-0000-0000-0000-0000000000c3":{"type":"unknown","because":)" + cycle_text +
                  "}}," + R"("timings":{},"tempi":{"0":{"min_bpm":120.0,"max_bpm":999.5},)" +
                  R"("4294967295":{"min_bpm":null,"max_bpm":null},"7":{"min_bpm":null,"max_bpm":20.0}}}})");
}

TEST(ClipTimings, WritesEveryTimingClockAndInstanceVariant)
{
    // Mixes the ways a bound can be null: absent in tail_start's minimum, infinite in its maximum,
    // NaN in tail_end's minimum. The seconds domain has no tempo member, unlike beats, where even
    // tempo 0 is written.
    const TimingSpans spans{beats(0.0, 4.0, 3), TimingRangeView{std::nullopt, inf, SecondsDomain{}},
                            beats(nan, std::nullopt, 0)};
    // Used twice below, as a clip's own timing and as an instance's extent, since both write spans
    // in the same form.
    const std::string spans_text =
        R"({"head":{"min":0.0,"max":4.0,"domain":{"type":"beats","tempo":3}},)"
        R"("tail_start":{"min":null,"max":null,"domain":{"type":"seconds"}},)"
        R"("tail_end":{"min":null,"max":null,"domain":{"type":"beats","tempo":0}}})";

    // A known instance may still have an unknown extent: the outer "type" says known while the
    // inner one says unknown. Its tempi map numbers to numbers, and 3 stays ahead of 0 as listed.
    InstanceTimingKnown known_instance{TimingUnknown{}, 5, {}};
    known_instance.tempi.entries = {{3, 5}, {0, 12}};

    const struct
    {
        const char* name;
        // Holds the entry's own timing, its optional clock and its instances. A missing clock is
        // written as plain null, which differs from a clock that is present but unknown.
        TimingEntryView entry;
        std::string golden;
    } cases[] = {
        {"known spans, no clock, no instances", TimingEntryView{spans, std::nullopt, {}},
         R"({"own":{"type":"known","value":)" + spans_text + R"(},"clock":null,"instances":{}})"},
        {"unknown without a finding, known clock",
         TimingEntryView{TimingUnknown{}, ClockView{std::uint32_t{9}}, {}},
         R"({"own":{"type":"unknown","because":null},"clock":{"type":"known","value":9},"instances":{}})"},
        {"unknown clock explained",
         TimingEntryView{TimingUnknown{cycle}, ClockView{TimingUnknown{cycle}}, {}},
         R"({"own":{"type":"unknown","because":)" + cycle_text + R"(},"clock":{"type":"unknown","because":)" +
             cycle_text + R"(},"instances":{}})"},
        {"known and unknown instances",
         TimingEntryView{
             TimingUnknown{},
             std::nullopt,
             {{{instance, InstanceTimingView{known_instance}},
               {id_of<InstanceId>(0x12), InstanceTimingView{TimingUnknown{cycle}}},
               {id_of<InstanceId>(0x13), InstanceTimingView{InstanceTimingKnown{spans, 0, {}}}}}}},
         R"({"own":{"type":"unknown","because":null},"clock":null,"instances":{)" + instance_text +
             R"(:{"type":"known","value":{"extent":{"type":"unknown","because":null},"timing":5,)"
             R"("tempi":{"3":5,"0":12}}},"12000000-0000-0000-0000-000000000012":{"type":"unknown","because":)" +
             cycle_text +
             R"(},"13000000-0000-0000-0000-000000000013":{"type":"known","value":{"extent":{"type":"known",)"
             R"("value":)" +
             spans_text + R"(},"timing":0,"tempi":{}}}}})"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClipTimingsView timings;
        // Each case sits alone under key 1, so the text around it is the same for all rows and a
        // mismatch points at the entry itself.
        timings.timings.entries = {{1, c.entry}};
        EXPECT_EQ(timings_text(timings),
                  R"({"timings":{"clips":{},"timings":{"1":)" + c.golden + R"(},"tempi":{}}})");
    }
}

// Writing loses information for non-finite bounds, so a range with them does not read back equal
// to itself.
TEST(ClipTimings, RangesReadBackExceptNonFiniteBoundsWhichBecomeAbsent)
{
    // The tempo is the largest 32-bit unsigned number, which would come back wrong if it passed
    // through a signed type. The absent maximum must return as absent, not as zero.
    const TimingRangeView range = beats(-1.5, std::nullopt, 4294967295u);
    const std::string text = members_written([&](base::json::Writer& writer)
                                             { serialize_timing_range_field(writer, "head", range); });
    EXPECT_EQ(text, R"({"head":{"min":-1.5,"max":null,"domain":{"type":"beats","tempo":4294967295}}})");
    protocol_answer_fixture::expect_member_reads_back(text, "head", range);
    // NaN and minus infinity are both written as null and so come back as absent bounds. The
    // expected value is therefore a range with no bounds, and only the beats domain with tempo 1
    // survives unchanged.
    protocol_answer_fixture::expect_member_reads_back(
        members_written([&](base::json::Writer& writer)
                        { serialize_timing_range_field(writer, "head", beats(nan, -inf, 1)); }),
        "head", beats(std::nullopt, std::nullopt, 1));
}

TEST(ClipContexts, WriteNeedsAndProvidesInTheListsOrder)
{
    // Covers a clip with no contexts, one that only provides, and one that both needs and provides
    // the same kind. Clips without contexts keep their place in the list with two empty arrays.
    const std::vector<ClipContextView> contexts = {
        ClipContextView{clip, {}, {}},
        ClipContextView{id_of<ClipId>(0xc2), {}, {ContextKind::tempo}},
        ClipContextView{id_of<ClipId>(0xc3), {ContextKind::tempo}, {ContextKind::tempo}},
    };
    EXPECT_EQ(
        members_written([&](base::json::Writer& writer) { serialize_clip_contexts(writer, contexts); }),
        R"({"contexts":[{"clip":)" + clip_text + R"(,"needs":[],"provides":[]},)" +
            R"({"clip":"c2000000-0000-0000-0000-0000000000c2","needs":[],"provides":["tempo"]},)" +
            R"({"clip":"c3000000-0000-0000-0000-0000000000c3","needs":["tempo"],"provides":["tempo"]}]})");
}

TEST(ChannelUpmixes, WriteBothOriginsInOrderAndReadBack)
{
    using corvane::document::OutputId;
    // The channel being upmixed. The send in the first row comes from channel 0x34, so the outer
    // and inner "channel" members cannot be confused.
    const ChannelId channel = id_of<ChannelId>(0x33);
    const std::vector<ChannelUpmixView> upmixes = {
        {clip, channel, UpmixFromSend{id_of<ChannelId>(0x34), id_of<StepId>(0x44)}},
        {clip, channel,
         UpmixFromSource{ChannelSource{ChannelSource::InstanceOutput{instance, OutputId::checked("audio")}}}},
        {clip, channel,
         UpmixFromSource{ChannelSource{ChannelSource::CoreOutput{OutputId::checked("audio")}}}},
    };
    // The part shared by all three rows, since clip and channel are the same. It ends with a
    // comma, so each row continues with its own "from" member.
    const std::string head =
        R"({"clip":)" + clip_text + R"(,"channel":"33000000-0000-0000-0000-000000000033",)";
    // "from" is tagged by type: a send carries channel and step, a source wraps a second tagged
    // object. Within that, an instance output names its instance and a core output does not.
    EXPECT_EQ(
        members_written([&](base::json::Writer& writer) { serialize_channel_upmixes(writer, upmixes); }),
        R"({"upmixes":[)" + head +
            R"("from":{"type":"send","channel":"34000000-0000-0000-0000-000000000034",)"
            R"("step":"44000000-0000-0000-0000-000000000044"}},)" +
            head + R"("from":{"type":"source","source":{"type":"instance_output","instance":)" +
            instance_text + R"(,"output":"audio"}}},)" + head +
            R"("from":{"type":"source","source":{"type":"core_output","output":"audio"}}}]})");
    // Here each upmix is written as a value of its own, without the "upmixes" member around it,
    // and must read back equal to the view it came from.
    for (const ChannelUpmixView& upmix : upmixes)
        expect_reads_back(
            written([&](base::json::Writer& writer) { base::json::write_value(writer, upmix); }), upmix);
}

} // namespace protocol_answer_timing_views_test
