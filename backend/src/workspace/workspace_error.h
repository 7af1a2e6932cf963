#pragma once
// Why a workspace request failed, with the text the front end and the start-up dialog show. Plain value;
// state thread.

#include "backend/src/workspace/project/project_error.h"
#include "backend/src/workspace/project_load_error.h"

#include <filesystem>
#include <string>
#include <variant>

namespace backend::workspace
{

struct WorkspaceError
{
    struct ProjectNotInWorkspace
    {
        friend bool operator==(const ProjectNotInWorkspace&, const ProjectNotInWorkspace&) = default;
    };
    // `path` as asked for; `missing` when the folder's metadata could not be read either.
    struct OpenFailed
    {
        std::filesystem::path path;
        ProjectLoadError error;
        bool missing = false;
        friend bool operator==(const OpenFailed&, const OpenFailed&) = default;
    };
    // A save target that another open project's window holds.
    struct PathOpenInWindow
    {
        std::string name;
        std::string window_title;
        friend bool operator==(const PathOpenInWindow&, const PathOpenInWindow&) = default;
    };
    struct MutationFailed
    {
        project::ProjectError error;
        friend bool operator==(const MutationFailed&, const MutationFailed&) = default;
    };

    std::variant<ProjectNotInWorkspace, OpenFailed, PathOpenInWindow, MutationFailed> value;

    // An open failure is a headline naming the folder, chosen by the kind of load error, two line breaks and
    // the detail.
    std::string message() const;

    friend bool operator==(const WorkspaceError&, const WorkspaceError&) = default;
};

// How an error names a folder: its last component, or the whole path when it has none, with bytes that are
// not UTF-8 replaced.
std::string folder_name_text(const std::filesystem::path& path);

} // namespace backend::workspace
