/*
 * Gives the edit appliers one shared set of fixed texts for conditions they rely on and do not
 * expect to fail. An applier hands such a text to `base::check` along with the condition, as when
 * it looks up a channel again after its checks. Input that is merely wrong, such as an unknown
 * channel id, takes another path and comes back as a refused outcome with an `EditError`. Plain
 * texts are string views, while those with a `%zu` are C strings for use as printf formats.
 */
#pragma once
// The stop messages of the document edits, exactly as printed.

#include <string_view>

namespace backend::workspace::project::document::messages
{

inline constexpr std::string_view every_context_held = "every context is held";
inline constexpr std::string_view moved_entry_had_place = "an entry that moved had a place in the tree";
inline constexpr std::string_view inserted_clip_held = "an inserted clip is held by its edit";
inline constexpr std::string_view edited_clip_exists = "the edited clip is in the document";
inline constexpr std::string_view device_param_read_back = "the edited param exists on the device";
inline constexpr std::string_view modulator_param_read_back = "the edited param exists on the modulator";
inline constexpr std::string_view input_just_inserted = "the input was just inserted";
inline constexpr std::string_view input_checked = "the input was checked";
inline constexpr std::string_view edited_input_in_clip = "the edited input is in the clip";
// For the read-back right after an insertion, where the patch must return the modulator it was
// just given.
inline constexpr std::string_view modulator_just_inserted = "the modulator was just inserted";
// For a removal that finds nothing although the id was looked up just before.
inline constexpr std::string_view modulator_checked = "the modulator was checked";
// Covers both the second lookup of a channel and a channel removal that returns nothing.
inline constexpr std::string_view channel_checked = "the channel was checked";
// Stops a step lookup that would otherwise yield the end position as an index.
inline constexpr std::string_view step_checked = "the step was checked";
// A target the clip-edit check resolved a moment before.
inline constexpr std::string_view target_resolved = "the target resolved";
inline constexpr std::string_view part_edit_unreachable =
    "internal error: entered unreachable code: an edit of a clip's part applies through `ClipEdit::apply`";

// The child instances that core edits add and remove.
inline constexpr std::string_view child_is_instance = "a child is one of the clip's instances";
inline constexpr std::string_view instance_just_inserted = "the instance was just inserted";

// The timeline, audio and notes cores.
inline constexpr std::string_view clip_not_timeline = "Clip is not a Timeline";
inline constexpr std::string_view timeline_body_length_unreachable =
    "internal error: entered unreachable code: a body length applies before the check";
inline constexpr std::string_view lane_checked = "the lane was checked";
inline constexpr std::string_view item_checked = "the item was checked";
// Followed by ": " and the debug text of the placement's refusal.
inline constexpr std::string_view new_instance_unplaced = "a new instance isn't placed yet";
inline constexpr std::string_view unplaced_instance_places = "an unplaced instance places on any lane";
// printf format: the lane index.
inline constexpr const char* lane_index_past_last = "lane index %zu is past the last lane";
inline constexpr std::string_view clip_not_audio = "Clip is not a Audio";
inline constexpr std::string_view frame_never_negative = "a frame position is never negative";
// Used when the variant in `clip.core` holds another kind of core than the notes edits need.
inline constexpr std::string_view clip_not_notes = "Clip is not a Notes";
// Shared by the note lookup and the note removal, which both run after the check that the note
// exists.
inline constexpr std::string_view note_checked = "the note was checked";

// The sequence, stack, loop and choice cores.
inline constexpr std::string_view clip_not_sequence = "Clip is not a Sequence";
inline constexpr std::string_view clip_not_stack = "Clip is not a Stack";
inline constexpr std::string_view clip_not_loop = "Clip is not a Loop";
inline constexpr std::string_view clip_not_choice = "Clip is not a Choice";
inline constexpr std::string_view child_checked = "the child was checked";
inline constexpr std::string_view stage_checked = "the stage was checked";
inline constexpr std::string_view layer_checked = "the layer was checked";
inline constexpr std::string_view option_checked = "the option was checked";
// printf formats: the index.
inline constexpr const char* stage_index_past_last = "stage index %zu is past the last stage";
// The argument must be a `std::size_t` to match `%zu`; index 3 prints "layer index 3 is past the
// last layer".
inline constexpr const char* layer_index_past_last = "layer index %zu is past the last layer";
inline constexpr const char* option_index_past_last = "option index %zu is past the last option";
inline constexpr std::string_view random_choice_declares_weights =
    "a random choice declares each option's weight";

} // namespace backend::workspace::project::document::messages
