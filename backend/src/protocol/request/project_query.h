#pragma once
// A read request on one open project, the `query` of a query of scope "project": tagged by "action" (a
// name, or its index in declaration order), the struct variants' fields read from the rest. Reading checks
// the form only; the query dispatch looks the clip, channel, step or asset up and refuses it there. Any
// thread; readers keep no state.

#include "backend/src/protocol/request/ids.h"
#include "backend/src/protocol/request/input_paths.h"
#include "base/src/json/union.h"
#include "base/src/json/value.h"
#include "base/src/result.h"
#include "corvane/src/document/uuid_id.h"

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace backend::protocol::request
{

namespace project_query
{
struct Document
{
    friend bool operator==(const Document&, const Document&) = default;
};
struct Revision
{
    friend bool operator==(const Revision&, const Revision&) = default;
};
struct ViewState
{
    friend bool operator==(const ViewState&, const ViewState&) = default;
};
struct Path
{
    friend bool operator==(const Path&, const Path&) = default;
};
struct DisplayName
{
    friend bool operator==(const DisplayName&, const DisplayName&) = default;
};
struct IsDirty
{
    friend bool operator==(const IsDirty&, const IsDirty&) = default;
};
struct History
{
    friend bool operator==(const History&, const History&) = default;
};
// What `text` would paste into `channel` of the clip's mixer; no step: at the channel's start.
struct ClipboardContent
{
    corvane::document::ClipId clip;
    corvane::document::ChannelId channel;
    std::optional<corvane::document::StepId> after;
    std::string text;
    friend bool operator==(const ClipboardContent&, const ClipboardContent&) = default;
};
struct CopyDevices
{
    corvane::document::ClipId clip;
    corvane::document::ChannelId channel;
    std::vector<corvane::document::StepId> steps;
    friend bool operator==(const CopyDevices&, const CopyDevices&) = default;
};
struct InputPathName
{
    corvane::document::ClipId clip;
    InputPath target;
    friend bool operator==(const InputPathName&, const InputPathName&) = default;
};
struct Diagnostics
{
    friend bool operator==(const Diagnostics&, const Diagnostics&) = default;
};
struct ChannelUpmixes
{
    friend bool operator==(const ChannelUpmixes&, const ChannelUpmixes&) = default;
};
struct ClipContexts
{
    friend bool operator==(const ClipContexts&, const ClipContexts&) = default;
};
struct ClipTimings
{
    friend bool operator==(const ClipTimings&, const ClipTimings&) = default;
};
struct HandedTempo
{
    corvane::document::ClipId clip;
    friend bool operator==(const HandedTempo&, const HandedTempo&) = default;
};
struct FailedAssetScans
{
    friend bool operator==(const FailedAssetScans&, const FailedAssetScans&) = default;
};
// Frames `start` to `start + duration` of the asset's `channel`, reduced to `pixels` columns. The numbers are
// read as sent: the peaks query bounds them before it sizes anything.
struct AudioPeaks
{
    corvane::document::AssetId asset;
    std::uint32_t start = 0;
    std::uint32_t duration = 0;
    std::uint32_t pixels = 0;
    bool normalize = false;
    std::uint32_t channel = 0;
    friend bool operator==(const AudioPeaks&, const AudioPeaks&) = default;
};

constexpr auto json_record(std::type_identity<ClipboardContent>)
{
    using base::json::field;
    return base::json::record<ClipboardContent>(
        "ClipboardContent", field<&ClipboardContent::clip, RequestId>("clip"),
        field<&ClipboardContent::channel, RequestId>("channel"),
        field<&ClipboardContent::after, base::json::OptionalCodec<RequestId>>("after"),
        field<&ClipboardContent::text>("text"));
}
constexpr auto json_record(std::type_identity<CopyDevices>)
{
    using base::json::field;
    return base::json::record<CopyDevices>("CopyDevices", field<&CopyDevices::clip, RequestId>("clip"),
                                           field<&CopyDevices::channel, RequestId>("channel"),
                                           field<&CopyDevices::steps, RequestIdList>("steps"));
}
constexpr auto json_record(std::type_identity<InputPathName>)
{
    using base::json::field;
    return base::json::record<InputPathName>("InputPathName", field<&InputPathName::clip, RequestId>("clip"),
                                             field<&InputPathName::target>("target"));
}
constexpr auto json_record(std::type_identity<HandedTempo>)
{
    return base::json::record<HandedTempo>("HandedTempo",
                                           base::json::field<&HandedTempo::clip, RequestId>("clip"));
}
constexpr auto json_record(std::type_identity<AudioPeaks>)
{
    using base::json::field;
    return base::json::record<AudioPeaks>(
        "AudioPeaks", field<&AudioPeaks::asset, RequestId>("asset"), field<&AudioPeaks::start>("start"),
        field<&AudioPeaks::duration>("duration"), field<&AudioPeaks::pixels>("pixels"),
        field<&AudioPeaks::normalize>("normalize"), field<&AudioPeaks::channel>("channel"));
}
} // namespace project_query

// The alternatives in the order that numbers the actions: the order is part of the protocol.
struct ProjectQuery
    : std::variant<project_query::Document, project_query::Revision, project_query::ViewState,
                   project_query::Path, project_query::DisplayName, project_query::IsDirty,
                   project_query::History, project_query::ClipboardContent, project_query::CopyDevices,
                   project_query::InputPathName, project_query::Diagnostics, project_query::ChannelUpmixes,
                   project_query::ClipContexts, project_query::ClipTimings, project_query::HandedTempo,
                   project_query::FailedAssetScans, project_query::AudioPeaks>
{
    using variant::variant;
};

constexpr auto json_union(std::type_identity<ProjectQuery>)
{
    using base::json::variant;
    return base::json::internal_union<ProjectQuery>(
        "ProjectQuery", "action", variant<0>("document"), variant<1>("revision"), variant<2>("view_state"),
        variant<3>("path"), variant<4>("display_name"), variant<5>("is_dirty"), variant<6>("history"),
        variant<7>("clipboard_content"), variant<8>("copy_devices"), variant<9>("input_path_name"),
        variant<10>("diagnostics"), variant<11>("channel_upmixes"), variant<12>("clip_contexts"),
        variant<13>("clip_timings"), variant<14>("handed_tempo"), variant<15>("failed_asset_scans"),
        variant<16>("audio_peaks"));
}

// One query from buffered content (the `query` of a query of scope "project").
base::Result<ProjectQuery> deserialize_project_query(const base::json::Value& content);

} // namespace backend::protocol::request
