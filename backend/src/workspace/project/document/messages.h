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
inline constexpr std::string_view modulator_just_inserted = "the modulator was just inserted";
inline constexpr std::string_view modulator_checked = "the modulator was checked";
inline constexpr std::string_view channel_checked = "the channel was checked";
inline constexpr std::string_view step_checked = "the step was checked";
inline constexpr std::string_view part_edit_unreachable =
    "internal error: entered unreachable code: an edit of a clip's part applies through `ClipEdit::apply`";

} // namespace backend::workspace::project::document::messages
