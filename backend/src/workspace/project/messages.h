#pragma once
// The project's texts, log lines and stop messages, exactly as printed. Those that take values hold "{}"
// where each value goes, filled in order by `fill`.

#include <string>
#include <string_view>

namespace backend::workspace::project::messages
{

inline constexpr std::string_view log_target = "vessik::workspace::project";

inline constexpr std::string_view untitled = "Untitled";
// The folder extension a project's display name leaves out.
inline constexpr std::string_view project_extension = "corvane";

// A replay of the history that did not complete.
inline constexpr std::string_view history_cleared = "The undo history no longer matches and was cleared";
inline constexpr std::string_view inverse_changed_nothing = ": an inverse changed nothing";
inline constexpr std::string_view rollback_failed = ": rolling back a failed change failed";

// What was being done when the history diverged, and why.
inline constexpr std::string_view undoing = "Undoing “{}”";
inline constexpr std::string_view redoing = "Redoing “{}”";
inline constexpr std::string_view editing = "“{}”";
inline constexpr std::string_view failed_with = " failed with “{}”";
// The ERROR line: what, reason, the failure's text, and the edit error's text when an edit was refused.
inline constexpr std::string_view divergence_refused_line = "{}{}: {}: {}";
inline constexpr std::string_view divergence_unchanged_line = "{}{}: {}";
// What the user is told: what, and for the second the part that may remain.
inline constexpr std::string_view diverged_put_back =
    "{} failed in a way Corvane didn't expect, so the undo history was cleared. Your project is as it was "
    "before. This is a bug in Corvane; please report it.";
inline constexpr std::string_view diverged_not_put_back =
    "{} failed, and putting the project back failed too, so the undo history was cleared. {} may still be in "
    "your project; check it before you save. This is a bug in Corvane; please report it.";
inline constexpr std::string_view part_of_undo = "Part of the undo";
inline constexpr std::string_view part_of_redo = "Part of the redo";
inline constexpr std::string_view part_of = "Part of “{}”";

// Project errors.
inline constexpr std::string_view save_failed = "Failed to save project: {}";
inline constexpr std::string_view nothing_to_undo = "There is nothing to undo";
inline constexpr std::string_view undo_failed = "Failed to undo: {}";
inline constexpr std::string_view nothing_to_redo = "There is nothing to redo";
inline constexpr std::string_view redo_failed = "Failed to redo: {}";
inline constexpr std::string_view edit_failed = "Failed to edit document: {}";

// Save refusals and failures, inside "Failed to save project: {}".
inline constexpr std::string_view trash_failed = "Error during a `trash` operation: {}";
inline constexpr std::string_view target_holds_project = "the target holds the project's own folder";
inline constexpr std::string_view destination_inside_source = "destination is inside source";
inline constexpr std::string_view target_not_a_project =
    "the target is not a project folder, so it is left where it is";
inline constexpr std::string_view target_holds_home = "the target is the home folder or holds it";
// The INFO line of a save, with the target as the request gave it.
inline constexpr std::string_view saved_to = "Saved project to '{}'";

// The WARN line of a view-state sidecar that could not be written, with the error's text.
inline constexpr std::string_view sidecar_write_failed = "Failed to write view-state sidecar: {}";

inline constexpr std::string_view undo_label_missing = "a diverged undo replayed an entry";
inline constexpr std::string_view redo_label_missing = "a diverged redo replayed an entry";

// `format` with each "{}" replaced by the next value, in order; a format without one more "{}" is left as
// it is past the values.
template <class... Values> std::string fill(std::string_view format, const Values&... values)
{
    std::string out;
    out.reserve(format.size());
    auto put = [&](std::string_view value)
    {
        const std::size_t at = format.find("{}");
        if (at == std::string_view::npos)
            return;
        out.append(format.substr(0, at));
        out.append(value);
        format.remove_prefix(at + 2);
    };
    (put(std::string_view(values)), ...);
    out.append(format);
    return out;
}

} // namespace backend::workspace::project::messages
