// Texts and debug texts of the clip-tree refusals and check findings.

#include "corvane/src/document/tree/tree_errors.h"

#include "corvane/src/document/debug_text.h"

#include <array>

namespace corvane::document::tree
{

namespace
{

// Turns refusals and check findings into two kinds of text, a sentence for the user and a short
// name for debug output. The plain enums index parallel tables by their numeric value, so each
// table must keep the order and length of its enum. The check finding is a variant instead, and
// its alternatives are tried one after another.
constexpr std::array<std::string_view, 4> insert_texts = {"Parent folder not found", "Index out of bounds",
                                                          "Folder id already taken",
                                                          "Clip already placed in the tree"};
// The second name repeats the enumerator's spelling, while the user's text in the table above
// spells the phrase normally.
constexpr std::array<std::string_view, 4> insert_names = {"ParentNotFound", "IndexOutOrBounds",
                                                          "FolderIdTaken", "ClipAlreadyPlaced"};
constexpr std::array<std::string_view, 3> move_texts = {
    "Entry not found in the clip tree", "Parent folder not found",
    "A folder can't move into itself or a folder inside it"};
constexpr std::array<std::string_view, 3> move_names = {"EntryNotFound", "ParentNotFound",
                                                        "FolderIntoItself"};
constexpr std::array<std::string_view, 2> remove_texts = {"Folder not found", "Folder isn't empty"};
constexpr std::array<std::string_view, 2> remove_names = {"FolderNotFound", "FolderNotEmpty"};

} // namespace

// The cast is the whole lookup and has no range check, so only declared enumerators may be passed.
// For example, folder_id_taken is 2 and gives "Folder id already taken".
std::string_view message(TreeInsertError error) noexcept
{
    return insert_texts[static_cast<std::size_t>(error)];
}

std::string_view message(TreeMoveError error) noexcept
{
    return move_texts[static_cast<std::size_t>(error)];
}

std::string_view message(TreeRemoveFolderError error) noexcept
{
    return remove_texts[static_cast<std::size_t>(error)];
}

// Each get_if yields null unless its alternative is the one held, so exactly one branch builds the
// text.
std::string ClipTreeCheckError::message() const
{
    if (const auto* clip = std::get_if<ClipPlacedTwice>(&value))
        return "clip " + clip->clip.to_string() + " is placed more than once";
    if (const auto* folder = std::get_if<FolderPlacedTwice>(&value))
        return "folder " + folder->folder.to_string() + " is placed more than once, or inside itself";
    if (const auto* missing = std::get_if<MissingRow>(&value))
        return "a folder lists row " + missing->row.to_string() + ", which doesn't exist";
    if (const auto* unreachable = std::get_if<UnreachableRow>(&value))
        return "row " + unreachable->row.to_string() + " isn't inside any folder";
    // Reached only when the four tests above failed. A further alternative added to the variant
    // needs its own test before this line, or std::get would throw std::bad_variant_access here.
    return "folder " + std::get<FolderNestedTooDeep>(value).folder.to_string() +
           " is nested deeper than a project can hold";
}

void write_debug(DebugWriter& writer, TreeInsertError error)
{
    writer.unit(insert_names[static_cast<std::size_t>(error)]);
}

void write_debug(DebugWriter& writer, TreeMoveError error)
{
    writer.unit(move_names[static_cast<std::size_t>(error)]);
}

void write_debug(DebugWriter& writer, TreeRemoveFolderError error)
{
    writer.unit(remove_names[static_cast<std::size_t>(error)]);
}

// Follows the same chain as message(), so a new alternative has to be added in both. Clips and
// folders are passed as typed identifiers, whereas a row is a bare UUID and goes in as RawText of
// its hyphenated form.
void write_debug(DebugWriter& writer, const ClipTreeCheckError& error)
{
    if (const auto* clip = std::get_if<ClipTreeCheckError::ClipPlacedTwice>(&error.value))
        writer.record("ClipPlacedTwice").field("clip", clip->clip).finish();
    else if (const auto* folder = std::get_if<ClipTreeCheckError::FolderPlacedTwice>(&error.value))
        writer.record("FolderPlacedTwice").field("folder", folder->folder).finish();
    else if (const auto* missing = std::get_if<ClipTreeCheckError::MissingRow>(&error.value))
        writer.record("MissingRow").field("row", RawText{missing->row.to_string()}).finish();
    else if (const auto* unreachable = std::get_if<ClipTreeCheckError::UnreachableRow>(&error.value))
        writer.record("UnreachableRow").field("row", RawText{unreachable->row.to_string()}).finish();
    else
    {
        // As in message(), the last alternative is taken without a test.
        const auto& deep = std::get<ClipTreeCheckError::FolderNestedTooDeep>(error.value);
        writer.record("FolderNestedTooDeep").field("folder", deep.folder).finish();
    }
}

} // namespace corvane::document::tree
