#pragma once
// One entry of the clip tree (a clip or a folder) and where entries stand or are to be put. Plain values.

#include "corvane/src/document/uuid_id.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <variant>

namespace corvane::document::tree
{

class ClipTreeEntry
{
public:
    static ClipTreeEntry clip(ClipId id) noexcept { return ClipTreeEntry(Value(std::in_place_index<0>, id)); }
    static ClipTreeEntry folder(FolderId id) noexcept
    {
        return ClipTreeEntry(Value(std::in_place_index<1>, id));
    }

    const ClipId* as_clip() const noexcept { return std::get_if<0>(&value_); }
    const FolderId* as_folder() const noexcept { return std::get_if<1>(&value_); }

    friend bool operator==(const ClipTreeEntry&, const ClipTreeEntry&) = default;

    std::size_t hash() const noexcept;

private:
    using Value = std::variant<ClipId, FolderId>;
    explicit ClipTreeEntry(Value value) noexcept : value_(value) {}

    Value value_;
};

// Where to put an entry: a parent folder (none: the top level) and an index in its list (none: the end).
struct TreeLocation
{
    std::optional<FolderId> parent;
    std::optional<std::size_t> index;

    friend bool operator==(const TreeLocation&, const TreeLocation&) = default;
};

// Where an entry stands: its parent folder (none: the top level) and its position in that list.
struct TreePlace
{
    std::optional<FolderId> parent;
    std::size_t index = 0;

    friend bool operator==(const TreePlace&, const TreePlace&) = default;
};

// "Clip(ClipId(…))", "Folder(FolderId(…))".
void write_debug(DebugWriter& writer, const ClipTreeEntry& entry);

} // namespace corvane::document::tree

template <> struct std::hash<corvane::document::tree::ClipTreeEntry>
{
    std::size_t operator()(const corvane::document::tree::ClipTreeEntry& entry) const noexcept
    {
        return entry.hash();
    }
};
