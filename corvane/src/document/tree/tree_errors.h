#pragma once
// The refusals of clip-tree edits and the findings of the check of a stored tree, with the texts a user
// reads. Plain values.

#include "corvane/src/document/uuid_id.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace corvane::document::tree
{

enum class TreeInsertError : std::uint8_t
{
    parent_not_found,
    // The name the stored and answered forms carry, misspelt as it is.
    index_out_or_bounds,
    folder_id_taken,
    clip_already_placed,
};

enum class TreeMoveError : std::uint8_t
{
    entry_not_found,
    parent_not_found,
    folder_into_itself,
};

enum class TreeRemoveFolderError : std::uint8_t
{
    folder_not_found,
    folder_not_empty,
};

struct ClipTreeCheckError
{
    struct ClipPlacedTwice
    {
        ClipId clip;
        friend bool operator==(const ClipPlacedTwice&, const ClipPlacedTwice&) = default;
    };
    // Placed twice, or inside itself.
    struct FolderPlacedTwice
    {
        FolderId folder;
        friend bool operator==(const FolderPlacedTwice&, const FolderPlacedTwice&) = default;
    };
    // A row of the older flat tree form that a folder lists but that does not exist.
    struct MissingRow
    {
        base::Uuid row;
        friend bool operator==(const MissingRow&, const MissingRow&) = default;
    };
    struct UnreachableRow
    {
        base::Uuid row;
        friend bool operator==(const UnreachableRow&, const UnreachableRow&) = default;
    };

    // A folder of an older flat tree below the deepest level a project can save and open again.
    struct FolderNestedTooDeep
    {
        FolderId folder;
        friend bool operator==(const FolderNestedTooDeep&, const FolderNestedTooDeep&) = default;
    };

    std::variant<ClipPlacedTwice, FolderPlacedTwice, MissingRow, UnreachableRow, FolderNestedTooDeep> value;

    std::string message() const;

    friend bool operator==(const ClipTreeCheckError&, const ClipTreeCheckError&) = default;
};

// "Parent folder not found", "Index out of bounds", "Folder id already taken", "Clip already placed in the
// tree".
std::string_view message(TreeInsertError error) noexcept;
// "Entry not found in the clip tree", "Parent folder not found", "A folder can't move into itself or a folder
// inside it".
std::string_view message(TreeMoveError error) noexcept;
// "Folder not found", "Folder isn't empty".
std::string_view message(TreeRemoveFolderError error) noexcept;

void write_debug(DebugWriter& writer, TreeInsertError error);
void write_debug(DebugWriter& writer, TreeMoveError error);
void write_debug(DebugWriter& writer, TreeRemoveFolderError error);
void write_debug(DebugWriter& writer, const ClipTreeCheckError& error);

} // namespace corvane::document::tree
