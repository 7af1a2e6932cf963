#pragma once
// What a build tells the front end about the whole document beside the clip views: how long each clip plays
// and in which time base (the clip timings, their records and tempi numbered by u32), which context values
// each clip needs and provides, and where a mixer widens mono into stereo. The mapping builds these records
// after each build; they own their lists and findings. Writers keep no state. Any thread.

#include "backend/src/protocol/answer/id_map.h"
#include "backend/src/protocol/answer/mixer_views.h"
#include "base/src/json/union.h"
#include "base/src/json/writer.h"
#include "corvane/src/document/clip/context/context_kind.h"
#include "corvane/src/document/clip/mixer/channel_source.h"
#include "corvane/src/document/diagnostic.h"
#include "corvane/src/document/storage/records/value_codecs.h"
#include "corvane/src/document/uuid_id.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace backend::protocol::answer
{

// A value the build could not state, with the finding that explains why; none when no finding does.
struct TimingUnknown
{
    std::optional<corvane::document::Diagnostic> because;

    friend bool operator==(const TimingUnknown&, const TimingUnknown&) = default;
};

// Counts beats of the tempo with this number.
struct BeatsDomain
{
    std::uint32_t tempo = 0;

    friend bool operator==(const BeatsDomain&, const BeatsDomain&) = default;
};

struct SecondsDomain
{
    friend bool operator==(const SecondsDomain&, const SecondsDomain&) = default;
};

// The unit of a timing range, tagged by "type".
struct TimingDomain : std::variant<BeatsDomain, SecondsDomain>
{
    using variant::variant;
};

// A bound is none when it is not a finite number (an unbounded maximum).
struct TimingRangeView
{
    std::optional<double> min;
    std::optional<double> max;
    TimingDomain domain;

    friend bool operator==(const TimingRangeView&, const TimingRangeView&) = default;
};

// How long the head lasts, and when the tail starts and ends.
struct TimingSpans
{
    TimingRangeView head;
    TimingRangeView tail_start;
    TimingRangeView tail_end;

    friend bool operator==(const TimingSpans&, const TimingSpans&) = default;
};

// Tagged "known" (the spans) or "unknown".
struct TimingView : std::variant<TimingSpans, TimingUnknown>
{
    using variant::variant;
};

// Tagged "known" (the number of the clip's timing record) or "unknown".
struct ClipTimingStatus : std::variant<std::uint32_t, TimingUnknown>
{
    using variant::variant;
};

// Tagged "known" (the number of the tempo the clock runs at) or "unknown".
struct ClockView : std::variant<std::uint32_t, TimingUnknown>
{
    using variant::variant;
};

// A clip as one of its instances plays it.
struct InstanceTimingKnown
{
    TimingView extent;
    // The number of the played clip's timing record.
    std::uint32_t timing = 0;
    // Each tempo number the played clip's timing uses, to the number it stands for inside the instance.
    IdMap<std::uint32_t, std::uint32_t> tempi;

    friend bool operator==(const InstanceTimingKnown&, const InstanceTimingKnown&) = default;
};

// Tagged "known" or "unknown".
struct InstanceTimingView : std::variant<InstanceTimingKnown, TimingUnknown>
{
    using variant::variant;
};

// One timing record.
struct TimingEntryView
{
    TimingView own;
    // None when the clip keeps no clock.
    std::optional<ClockView> clock;
    IdMap<corvane::document::InstanceId, InstanceTimingView> instances;

    friend bool operator==(const TimingEntryView&, const TimingEntryView&) = default;
};

// A bound that is not a finite number is written null.
struct TempoRangeView
{
    double min_bpm = 0.0;
    double max_bpm = 0.0;

    friend bool operator==(const TempoRangeView&, const TempoRangeView&) = default;
};

struct ClipTimingsView
{
    IdMap<corvane::document::ClipId, ClipTimingStatus> clips;
    // By timing number.
    IdMap<std::uint32_t, TimingEntryView> timings;
    // By tempo number.
    IdMap<std::uint32_t, TempoRangeView> tempi;

    friend bool operator==(const ClipTimingsView&, const ClipTimingsView&) = default;
};

struct ClipContextView
{
    corvane::document::ClipId clip;
    // The context values the clip uses.
    std::vector<corvane::document::clip::context::ContextKind> needs;
    // The context values the clip gives the clips it instances.
    std::vector<corvane::document::clip::context::ContextKind> provides;

    friend bool operator==(const ClipContextView&, const ClipContextView&) = default;
};

// A send step of the same mixer: the channel that holds it, and the step.
struct UpmixFromSend
{
    corvane::document::ChannelId channel;
    corvane::document::StepId step;

    friend bool operator==(const UpmixFromSend&, const UpmixFromSend&) = default;
};

// An output routed into the channel.
struct UpmixFromSource
{
    corvane::document::clip::mixer::ChannelSource source;

    friend bool operator==(const UpmixFromSource&, const UpmixFromSource&) = default;
};

// Tagged "send" or "source".
struct UpmixOrigin : std::variant<UpmixFromSend, UpmixFromSource>
{
    using variant::variant;
};

struct ChannelUpmixView
{
    corvane::document::ClipId clip;
    // The channel that receives the upmixed signal.
    corvane::document::ChannelId channel;
    UpmixOrigin from;

    friend bool operator==(const ChannelUpmixView&, const ChannelUpmixView&) = default;
};

constexpr auto json_record(std::type_identity<BeatsDomain>)
{
    return base::json::record<BeatsDomain>("BeatsDomain", base::json::field<&BeatsDomain::tempo>("tempo"));
}

constexpr auto json_union(std::type_identity<TimingDomain>)
{
    using base::json::variant;
    return base::json::internal_union<TimingDomain>("TimingDomain", "type", variant<0>("beats"),
                                                    variant<1>("seconds"));
}

constexpr auto json_record(std::type_identity<TimingRangeView>)
{
    using base::json::field;
    using R = TimingRangeView;
    return base::json::record<R>("TimingRangeView", field<&R::min>("min"), field<&R::max>("max"),
                                 field<&R::domain>("domain"));
}

constexpr auto json_record(std::type_identity<TempoRangeView>)
{
    using base::json::field;
    return base::json::record<TempoRangeView>("TempoRangeView", field<&TempoRangeView::min_bpm>("min_bpm"),
                                              field<&TempoRangeView::max_bpm>("max_bpm"));
}

constexpr auto json_record(std::type_identity<UpmixFromSend>)
{
    using base::json::field;
    return base::json::record<UpmixFromSend>("UpmixFromSend", field<&UpmixFromSend::channel>("channel"),
                                             field<&UpmixFromSend::step>("step"));
}

constexpr auto json_record(std::type_identity<UpmixFromSource>)
{
    return base::json::record<UpmixFromSource>(
        "UpmixFromSource", base::json::field<&UpmixFromSource::source, ChannelSourceCodec>("source"));
}

constexpr auto json_union(std::type_identity<UpmixOrigin>)
{
    using base::json::variant;
    return base::json::internal_union<UpmixOrigin>("UpmixOrigin", "type", variant<0>("send"),
                                                   variant<1>("source"));
}

constexpr auto json_record(std::type_identity<ChannelUpmixView>)
{
    using base::json::field;
    using R = ChannelUpmixView;
    return base::json::record<R>("ChannelUpmixView", field<&R::clip>("clip"), field<&R::channel>("channel"),
                                 field<&R::from>("from"));
}

// "timings": the clips' timing numbers or why they have none, the timing records and the tempi.
void serialize_clip_timings(base::json::Writer& writer, const ClipTimingsView& timings);
// "contexts": the clips' needs and provides, in the order given.
void serialize_clip_contexts(base::json::Writer& writer, std::span<const ClipContextView> contexts);
// "upmixes": in the order given.
void serialize_channel_upmixes(base::json::Writer& writer, std::span<const ChannelUpmixView> upmixes);

// The caller's key ("own", "extent").
void serialize_timing_field(base::json::Writer& writer, base::json::Key key, const TimingView& timing);
// The caller's key ("head", "tail_start", "tail_end").
void serialize_timing_range_field(base::json::Writer& writer, base::json::Key key,
                                  const TimingRangeView& range);
// The caller's key ("needs", "provides"): each kind's text.
void serialize_context_kinds(base::json::Writer& writer, base::json::Key key,
                             std::span<const corvane::document::clip::context::ContextKind> kinds);

} // namespace backend::protocol::answer
