#pragma once
// The storage side of tidying a read document and collecting it for a save: names and texts read from a
// file trimmed of surrounding whitespace (each change logged), the stored folder tree placed into the live
// clip tree, and the live tree collected back into stored entries. They work on records the readers have
// checked; a violation anyway is a broken invariant. Control thread.

#include "corvane/src/document/uuid_id.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::document::tree
{
class ClipTree;
}
namespace corvane::document::clip::core
{
class AnyClipCore;
}

namespace corvane::document::storage
{

namespace records
{
struct ClipTreeEntryV7;
struct AnyClipCoreV12;
} // namespace records

inline constexpr std::string_view tidy_log_target = "corvane::document::storage";
inline constexpr std::string_view tidied_read_name = "Tidied whitespace around a read name";
inline constexpr std::string_view tidied_read_text = "Tidied whitespace around read text";

// Trimmed of White_Space at both ends; a name left empty is absent. A change logs one info event with the
// fields `field` (the label) and `was` (the name as read, quoted).
std::optional<std::string> tidy_read_name(std::string_view field, std::optional<std::string> name);
// The same for a text that is always present: a text left empty stays "".
std::string tidy_read_text(std::string_view field, std::string text);

// Places `entries` depth first in stored order at the end of `parent`'s list (none: the top level), folder
// names tidied under "folder name".
void build_clip_tree_from_stored(tree::ClipTree& tree, std::vector<records::ClipTreeEntryV7> entries,
                                 std::optional<FolderId> parent);
// One stored entry per live entry of `parent`'s list, in live order, folder names copied as they stand.
std::vector<records::ClipTreeEntryV7> folder_to_stored_entries(const tree::ClipTree& tree,
                                                               std::optional<FolderId> parent);

// The live core of a stored one, field for field: notes into the live map, a timeline built lane by lane in
// stored order (names tidied under "lane name") with each lane's items placed in ascending instance order.
clip::core::AnyClipCore core_from_stored(records::AnyClipCoreV12 stored);

} // namespace corvane::document::storage
