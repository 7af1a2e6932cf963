// A new document, clip look-up, and adding clips together with their tree entries.

#include "corvane/src/document/document.h"

#include "corvane/src/document/debug_text.h"

namespace corvane::document
{

// Keeps the clip map and the folder tree in step when a clip is added. insert_clip goes through
// place_clip, which has place_clip_entry check the id and make the tree entry, and stores the clip
// only once that has succeeded. The causes of a refusal travel up as a ClipInsertError; place_clip
// wraps it together with the clip, while insert_clip passes on the cause alone.
std::string_view ClipInsertError::message() const noexcept
{
    if (std::holds_alternative<IdAlreadyTaken>(value))
        return "Clip ID already taken";
    return "Invalid insertion location";
}

std::optional<tree::TreeInsertError> ClipInsertError::cause() const noexcept
{
    if (const auto* location = std::get_if<LocationError>(&value))
        return location->error;
    return std::nullopt;
}

void write_debug(DebugWriter& writer, const ClipInsertError& error)
{
    if (const auto* location = std::get_if<ClipInsertError::LocationError>(&error.value))
        writer.tuple("LocationError").field(location->error).finish();
    else
        writer.unit("IdAlreadyTaken");
}

bool operator==(const Document&, const Document&) = default;

// The tempo is still to be added by the caller: tidy_context_values refuses stored context values
// that lack it.
Document Document::new_with_fresh_id(std::uint32_t sample_rate)
{
    Document document;
    document.id = new_uuid_v4();
    document.sample_rate = sample_rate;
    return document;
}

// The pointer leads into the map's own node, so it survives the adding of other clips, even a
// rehash, and ends when this clip is erased.
const clip::Clip* Document::clip(const ClipId& id) const noexcept
{
    auto found = clips.find(id);
    return found == clips.end() ? nullptr : &found->second;
}

clip::Clip* Document::clip(const ClipId& id) noexcept
{
    auto found = clips.find(id);
    return found == clips.end() ? nullptr : &found->second;
}

base::Result<tree::TreePlace, ClipInsertError> Document::place_clip_entry(const ClipId& id,
                                                                          const tree::TreeLocation& location)
{
    // The id first: a taken id leaves the tree untouched even when the location is bad too.
    if (clips.contains(id))
        return base::fail(ClipInsertError{ClipInsertError::IdAlreadyTaken{}});
    // The check above does not see an id that the tree holds without a clip; the tree has to
    // refuse that one, and its error comes back as a LocationError.
    base::Result<tree::TreePlace, tree::TreeInsertError> placed = clip_tree.insert_clip(id, location);
    if (!placed)
        return base::fail(ClipInsertError{ClipInsertError::LocationError{placed.error()}});
    return *placed;
}

base::Result<void, ClipInsertError> Document::insert_clip(const ClipId& id,
                                                          const tree::TreeLocation& location, clip::Clip clip)
{
    base::Result<tree::TreePlace, ClipPlaceError> placed = place_clip(id, location, std::move(clip));
    if (!placed)
        return base::fail(std::move(placed).error().error);
    return {};
}

base::Result<tree::TreePlace, ClipPlaceError>
Document::place_clip(const ClipId& id, const tree::TreeLocation& location, clip::Clip clip)
{
    base::Result<tree::TreePlace, ClipInsertError> placed = place_clip_entry(id, location);
    // The clip has not been moved from yet, since place_clip_entry takes only the id and the
    // location.
    if (!placed)
        return base::fail(ClipPlaceError{placed.error(), std::move(clip)});
    // emplace would keep an existing clip and drop the new one without a word; place_clip_entry
    // has already ruled that out by refusing a taken id.
    clips.emplace(id, std::move(clip));
    return *placed;
}

} // namespace corvane::document
