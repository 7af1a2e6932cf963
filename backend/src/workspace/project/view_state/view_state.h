#pragma once
// Which clip-tree folders a project shows expanded: view state, not document, kept per project folder in
// ".user/view.json", a folder the project's ".gitignore" keeps out of version control. The state thread;
// reads and writes the disk.

#include "base/src/result.h"
#include "corvane/src/document/storage/errors.h"
#include "corvane/src/document/storage/save_files.h"
#include "corvane/src/document/uuid_id.h"

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace backend::workspace::project::view_state
{

inline constexpr std::string_view log_target = "vessik::workspace::project::view_state";

// Ascending by the ids' bytes, the order the file lists them in; a file's duplicates collapse.
using ExpandedFolders = std::set<corvane::document::FolderId>;

// The file's records; an absent member reads as empty and unknown members are skipped.
struct ClipTreeViewState
{
    ExpandedFolders expanded;
    friend bool operator==(const ClipTreeViewState&, const ClipTreeViewState&) = default;
};

struct ViewState
{
    ClipTreeViewState clip_tree;
    friend bool operator==(const ViewState&, const ViewState&) = default;
};

// The expanded folders a project folder's sidecar holds. Never fails: a missing sidecar is silently empty;
// one that cannot be read or parsed logs a warning and reads as empty, so it costs only the expansion state.
ExpandedFolders read_view_state(const std::filesystem::path& project_folder);

// The sidecar's text: two-space pretty JSON, one id per line, no line feed after the closing brace.
std::string view_state_text(const ExpandedFolders& expanded);

// Writes the sidecar (".user" made when missing, "view.json" replaced whole), then adds the line "/.user/" to
// the project's ".gitignore" unless a line already says it. The first failure is the answer and what was
// written before it stays; a ".gitignore" that exists but cannot be read is left as it is and its failure
// answered.
base::Result<void, corvane::document::storage::IoFailure> write_view_state(
    const ExpandedFolders& expanded, const std::filesystem::path& project_folder,
    corvane::document::storage::SaveFiles& files = corvane::document::storage::system_save_files());

} // namespace backend::workspace::project::view_state
