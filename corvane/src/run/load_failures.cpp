// Load failures: causes from load errors, their grouping and order, and the failure texts. Control thread.

#include "corvane/src/run/load_failures.h"

#include "base/src/stop.h"
#include "corvane/src/document/clip/core/audio/audio_core.h"
#include "corvane/src/document/debug_text.h"
#include "corvane/src/document/document.h"

#include <algorithm>
#include <map>

namespace corvane::run
{
namespace
{

namespace pool = wobrix::io::stream::pool;
using tarnel::ops::AssetUse;

// Turns load errors into the list a user sees, and puts causes and failures into words. Each error
// is first reduced to a kind and an optional reason; failures are then grouped in a sorted map by
// asset and cause, and each group is matched back to clips by recomputing the asset use of their
// audio cores. The cause ordering serves as the map's notion of equality as well as its sorting,
// so a change to it also changes which failures merge.
constexpr const char* asset_outside_registry = "the link loads only assets in the registry";

// The asset use a clip's audio core compiles into, none for another core.
std::optional<AssetUse> audio_use(const document::clip::Clip& clip)
{
    const auto* audio = std::get_if<document::clip::core::audio::AudioCore>(&clip.core.value());
    if (audio == nullptr)
        return std::nullopt;
    // Loading into memory is the default, replaced when the core streams. The prefetch and both
    // start positions belong to the use, so they must be derived here exactly as in the uses
    // reported with the failures, or the clip is not matched.
    tarnel::ops::LoadMode mode = tarnel::ops::InMemoryLoad{};
    if (const auto* stream = std::get_if<document::clip::core::audio::LoadMode::Stream>(&audio->load.value))
        mode =
            tarnel::ops::StreamLoad{stream->prefetch_ms, static_cast<std::uint64_t>(audio->range.head_start),
                                    static_cast<std::uint64_t>(audio->range.body_start)};
    return AssetUse{mode, audio->asset_id.uuid};
}

// Two failures fall into one group when neither key is less than the other: the same asset and
// causes that rank equal. Asset comes first, so all causes of one asset stay adjacent in the list.
struct GroupKey
{
    document::AssetId asset;
    LoadFailureCause cause;

    bool operator<(const GroupKey& other) const noexcept
    {
        if (asset != other.asset)
            return asset < other.asset;
        return cause_before(cause, other.cause);
    }
};

} // namespace

std::string_view wire_name(LoadFailureKind kind) noexcept
{
    switch (kind)
    {
    case LoadFailureKind::no_file_system:
        return "no_file_system";
    case LoadFailureKind::missing:
        return "missing";
    case LoadFailureKind::unopenable:
        return "unopenable";
    case LoadFailureKind::unreadable:
        return "unreadable";
    case LoadFailureKind::changed:
        return "changed";
    case LoadFailureKind::undecodable:
        return "undecodable";
    case LoadFailureKind::shape_mismatch:
        return "shape_mismatch";
    case LoadFailureKind::too_long:
        return "too_long";
    }
    // Reached only by a value outside the enumerators; the switch has no default and the function
    // must still return something.
    return "too_long";
}

// Picks an overload by the error's type. std::visit needs one for every alternative, so a new kind
// of error has to be given a cause here.
LoadFailureCause LoadFailureCause::from_error(const AssetLoadError& error)
{
    struct Cause
    {
        LoadFailureCause operator()(const AssetLoadError::Mismatch& e) const
        {
            return {LoadFailureKind::shape_mismatch, e.mismatch.text()};
        }
        LoadFailureCause operator()(const AssetLoadError::Undecodable& e) const
        {
            return {LoadFailureKind::undecodable, e.error.message};
        }
        LoadFailureCause operator()(const AssetLoadError::NoFileSystem&) const
        {
            return {LoadFailureKind::no_file_system, std::nullopt};
        }
        LoadFailureCause operator()(const AssetLoadError::Unopenable& e) const
        {
            // A missing file is split off from the other open errors and carries no reason, so its
            // I/O text is dropped and such failures of one asset share a group.
            if (e.error.kind == wobrix::io::format::IoErrorKind::not_found)
                return {LoadFailureKind::missing, std::nullopt};
            return {LoadFailureKind::unopenable, e.error.message};
        }
        LoadFailureCause operator()(const AssetLoadError::Unreadable& e) const
        {
            return {LoadFailureKind::unreadable, e.error.message};
        }
        LoadFailureCause operator()(const AssetLoadError::Changed&) const
        {
            return {LoadFailureKind::changed, std::nullopt};
        }
    };
    return std::visit(Cause{}, error.value);
}

bool cause_before(const LoadFailureCause& a, const LoadFailureCause& b) noexcept
{
    if (a.kind != b.kind)
        return a.kind < b.kind;
    // Causes of one kind rank equal unless both have a reason. This stays a consistent order
    // because from_error gives a kind a reason in every case or in none; mixing them would make a
    // bare cause equal to two reasons that differ from each other, which a sorted map cannot
    // handle.
    if (!a.reason || !b.reason)
        return false;
    return *a.reason < *b.reason; // bytewise, the shorter first on a common prefix
}

std::string AssetReadError::text() const
{
    return std::holds_alternative<Decoding>(value) ? "Failed to read audio file"
                                                   : "I/O error reading asset file";
}

std::string debug_text(const pool::AssetShapeMismatch& mismatch)
{
    if (const auto* rate = std::get_if<pool::AssetShapeMismatch::SampleRate>(&mismatch.value))
        return "SampleRate { declared: " + std::to_string(rate->expected) +
               ", found: " + (rate->found ? std::to_string(*rate->found) : std::string("none")) + " }";
    if (const auto* channels = std::get_if<pool::AssetShapeMismatch::Channels>(&mismatch.value))
        return std::string("Channels { declared: ") +
               (channels->expected == pool::AssetChannels::stereo ? "true" : "false") +
               ", found: " + std::to_string(channels->found) + " }";
    // Length is what remains after the two tests above; std::get would throw if the variant held
    // anything else.
    const auto& length = std::get<pool::AssetShapeMismatch::Length>(mismatch.value);
    return "Length { declared: " + std::to_string(length.expected) +
           ", found: " + std::to_string(length.found) + " }";
}

std::string LoadFailure::text() const
{
    if (std::holds_alternative<Missing>(value))
        return "The file is missing";
    if (const auto* unopenable = std::get_if<Unopenable>(&value))
        return "The file can't be opened: " + unopenable->error.message;
    if (const auto* unreadable = std::get_if<Unreadable>(&value))
        return "The file can't be read as audio: " + unreadable->error.message;
    if (const auto* mismatch = std::get_if<Mismatch>(&value))
        return "The file doesn't match its import: " + mismatch->mismatch.text();
    // Changed is the one alternative not tested above, so it needs no check of its own.
    return "The file changed since it was imported or last reloaded";
}

std::vector<AssetLoadFailure>
LoadFailure::collect(const std::vector<std::pair<tarnel::ops::AssetUse, AssetLoadError>>& failures,
                     const document::Document& document)
{
    // The sorted map makes the order of the result independent of the order in which failures
    // arrive. Two uses of one asset that fail for the same cause become one group with two uses,
    // and so one entry.
    std::map<GroupKey, std::vector<AssetUse>> groups;
    for (const auto& [use, error] : failures)
        groups[GroupKey{document::AssetId{use.asset}, LoadFailureCause::from_error(error)}].push_back(use);
    std::vector<AssetLoadFailure> list;
    // Clips are matched on the whole use, not just the asset. If one clip streams a file and
    // another loads it into memory, and only the streaming use failed, only the first clip is
    // listed. A group that matches no clip still yields an entry, with an empty clip list.
    for (const auto& [key, uses] : groups)
    {
        std::vector<document::ClipId> clips;
        for (const auto& [id, clip] : document.clips)
            if (std::optional<AssetUse> use = audio_use(clip);
                use && std::find(uses.begin(), uses.end(), *use) != uses.end())
                clips.push_back(id);
        // Keeps the clip order independent of how the document iterates its clips.
        std::sort(clips.begin(), clips.end());
        const document::asset::AssetEntry* entry = document.assets.get(key.asset);
        if (entry == nullptr)
            base::fatal_stop(asset_outside_registry);
        list.push_back({key.cause, entry->path.text(), std::move(clips), key.asset});
    }
    return list;
}

void write_debug(document::DebugWriter& writer, const LoadFailureCause& cause)
{
    // Indexed by the enumerator's value, so the names must follow the order of LoadFailureKind:
    // changed is 4 and selects the fifth name. A kind added or moved there needs the same change
    // here.
    constexpr std::string_view cause_names[] = {"NoFileSystem", "Missing",     "Unopenable",    "Unreadable",
                                                "Changed",      "Undecodable", "ShapeMismatch", "TooLong"};
    std::string_view name = cause_names[static_cast<std::size_t>(cause.kind)];
    if (cause.reason)
        writer.record(name).field("reason", std::string_view(*cause.reason)).finish();
    else
        writer.unit(name);
}

} // namespace corvane::run
