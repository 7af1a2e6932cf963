#pragma once
// One entry of the list of what a request changed inside an open project, in the order it happened. Plain
// value; state thread.

#include "backend/src/workspace/project/document/document_edit.h"
#include "corvane/src/document/uuid_id.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace backend::workspace::project
{

struct ProjectChange
{
    // The revision is the project's after the change.
    struct DocumentChanged
    {
        std::vector<document::DocumentChange> changes;
        std::uint32_t revision = 0;
        friend bool operator==(const DocumentChanged&, const DocumentChanged&) = default;
    };
    // The folder now the project's location.
    struct Saved
    {
        std::filesystem::path path;
        friend bool operator==(const Saved&, const Saved&) = default;
    };
    struct DirtyChanged
    {
        bool dirty = false;
        friend bool operator==(const DirtyChanged&, const DirtyChanged&) = default;
    };
    // The labels of the newest undo and redo entries, now.
    struct HistoryChanged
    {
        std::optional<std::string> undo;
        std::optional<std::string> redo;
        friend bool operator==(const HistoryChanged&, const HistoryChanged&) = default;
    };
    struct FolderExpansionChanged
    {
        corvane::document::FolderId folder;
        bool expanded = false;
        friend bool operator==(const FolderExpansionChanged&, const FolderExpansionChanged&) = default;
    };
    struct AssetScanChanged
    {
        corvane::document::AssetId asset;
        friend bool operator==(const AssetScanChanged&, const AssetScanChanged&) = default;
    };
    struct BuildChanged
    {
        friend bool operator==(const BuildChanged&, const BuildChanged&) = default;
    };
    // The history was cleared; the message is for the user.
    struct HistoryDiverged
    {
        std::string message;
        friend bool operator==(const HistoryDiverged&, const HistoryDiverged&) = default;
    };

    std::variant<DocumentChanged, Saved, DirtyChanged, HistoryChanged, FolderExpansionChanged,
                 AssetScanChanged, BuildChanged, HistoryDiverged>
        value;

    friend bool operator==(const ProjectChange&, const ProjectChange&) = default;
};

} // namespace backend::workspace::project
