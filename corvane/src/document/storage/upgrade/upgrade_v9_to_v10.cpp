/*
 * Turns a version-9 document into version 10 by replacing the range of each notes clip with a body
 * length and fitting its notes to what that range played. Clips are handled one at a time in id
 * order; upgrade_core picks out the notes cores for fit_notes and passes other cores through.
 * Dropping, shortening and moving happen in a single pass over the notes, and a clip that lost or
 * shortened some is logged once with both counts. Nothing here refuses a document.
 */
#include "corvane/src/document/storage/upgrade/upgrade_v8_to_v12.h"

#include "base/src/log.h"
#include "corvane/src/document/storage/folder_files.h"
#include "corvane/src/document/storage/records/document_v8_to_v13.h"
#include "corvane/src/document/storage/upgrade/flat_map_from.h"

#include <cstdint>
#include <limits>
#include <utility>

namespace corvane::document::storage::upgrade
{

namespace
{

using namespace records;

// a - b, held to the 64-bit range: a stored range may span more than half of it, and the difference of two
// such bounds would overflow.
std::int64_t saturating_difference(std::int64_t a, std::int64_t b)
{
    std::int64_t difference = 0;
    // The builtin returns true on overflow, so a plain difference leaves here.
    if (!__builtin_sub_overflow(a, b, &difference))
        return difference;
    // An overflow with a below b means that the true difference lies under the minimum; otherwise
    // it lies over the maximum.
    return a < b ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

// Drops the notes the range never played and shortens those running past its end, placing the rest from the
// body start.
NotesV10 fit_notes(const ClipId& clip, NotesCoreV5 core)
{
    const ClipRange<std::int64_t>& range = core.range;
    std::uint32_t dropped = 0;
    std::uint32_t shortened = 0;
    // No step in the loop header: erase already returns the next note, and stepping again would
    // skip it.
    for (auto note = core.notes.begin(); note != core.notes.end();)
    {
        NoteV5& fields = note->second;
        // The range is half open: a note starting at head_start stays, one starting at tail_end
        // goes. A note that began before head_start is dropped whole, even if it sounds into the
        // range.
        if (fields.start_beats < range.head_start || fields.start_beats >= range.tail_end)
        {
            note = core.notes.erase(note);
            ++dropped;
            continue;
        }
        // Positive here, so it saturates only above every length.
        const std::int64_t until_end = saturating_difference(range.tail_end, fields.start_beats);
        // With the body at 4 and the tail ending at 16, a note at 14 of length 4 is cut to 2 and
        // then moved to 10.
        if (fields.length_beats > until_end)
        {
            fields.length_beats = until_end;
            ++shortened;
        }
        // Moved last, since the tests above compare the stored position with the range. A note
        // between head_start and the body start gets a negative position.
        fields.start_beats = saturating_difference(fields.start_beats, range.body_start);
        ++note;
    }
    if (dropped > 0 || shortened > 0)
        base::log::info(storage_log_target, fitted_notes_to_range,
                        {{"clip", clip.to_string()}, {"dropped", dropped}, {"shortened", shortened}});
    // The body length runs to tail_start, not to tail_end, so notes in the tail lie beyond it.
    // Moving the notes out leaves the range, another member of the core, readable.
    return NotesV10{flat_map_from(std::move(core.notes)),
                    saturating_difference(range.tail_start, range.body_start)};
}

AnyClipCoreV10 upgrade_core(const ClipId& clip, AnyClipCoreV8 core)
{
    return std::visit(
        [&clip](auto& kind)
        {
            // Decided at compile time for each core type; those that are not notes must convert to
            // the new variant as they stand.
            if constexpr (std::is_same_v<std::decay_t<decltype(kind)>, NotesCoreV5>)
                return AnyClipCoreV10(fit_notes(clip, std::move(kind)));
            else
                return AnyClipCoreV10(std::move(kind));
        },
        core);
}

ClipV10 upgrade_clip(const ClipId& id, ClipV9 clip)
{
    ClipV10 upgraded;
    upgraded.name = std::move(clip.name);
    upgraded.color = clip.color;
    upgraded.is_public = clip.is_public;
    upgraded.core = upgrade_core(id, std::move(clip.core));
    upgraded.core_input_values = std::move(clip.core_input_values);
    upgraded.instances = std::move(clip.instances);
    upgraded.inputs = std::move(clip.inputs);
    upgraded.modulators = std::move(clip.modulators);
    upgraded.mixer = std::move(clip.mixer);
    upgraded.connections = std::move(clip.connections);
    return upgraded;
}

} // namespace

records::StoredDocumentV10 upgrade_v9_to_v10(records::StoredDocumentV9 document)
{
    StoredDocumentV10 upgraded;
    upgraded.meta = std::move(document.meta);
    for (auto& [id, clip] : document.clips)
        upgraded.clips.emplace_hint(upgraded.clips.end(), id, upgrade_clip(id, std::move(clip)));
    upgraded.clip_tree = std::move(document.clip_tree);
    upgraded.assets = std::move(document.assets);
    return upgraded;
}

} // namespace corvane::document::storage::upgrade
