// Reading and writing the view-state sidecar and its ".gitignore" line.

#include "backend/src/workspace/project/view_state/view_state.h"

#include "backend/src/app_data/app_data.h"
#include "base/src/json/io.h"
#include "base/src/log.h"
#include "corvane/src/document/storage/records/value_codecs.h"
#include "corvane/src/document/storage/save.h"

#include <system_error>
#include <vector>

namespace backend::workspace::project::view_state
{

namespace
{
namespace storage = corvane::document::storage;
using corvane::document::FolderId;

constexpr std::string_view user_folder_name = ".user";
constexpr std::string_view sidecar_name = "view.json";
constexpr std::string_view gitignore_name = ".gitignore";
// The leading slash ties the pattern to the folder that holds the ".gitignore", and the trailing
// one makes it match folders only. Lines are compared whole with this text, so a changed spelling
// would be appended beside the old one in existing projects.
constexpr std::string_view gitignore_line = "/.user/";

std::string read_failed(const std::filesystem::path& file, const storage::IoFailure& error)
{
    return "Failed to read view-state sidecar '" + file.string() + "': " + storage::io_failure_text(error);
}

std::string parse_failed(const std::filesystem::path& file, const base::Error& error)
{
    return "Failed to parse view-state sidecar '" + file.string() + "': " + error.message;
}

// The ids as a JSON array; read as a list whose repeats collapse into the set.
struct ExpandedFoldersCodec
{
    template <class Source> static base::Result<void> read(Source& source, ExpandedFolders& out)
    {
        std::vector<FolderId> listed;
        BASE_JSON_TRY(base::json::Codec<std::vector<FolderId>>::read(source, listed));
        // The set sorts the ids and drops repeats, so a listed b, a, b becomes a, b.
        out = ExpandedFolders(listed.begin(), listed.end());
        return {};
    }
    static void write(base::json::Writer& writer, const ExpandedFolders& expanded)
    {
        writer.begin_array();
        // The set's order decides the output, so equal sets give the same text whatever order the
        // ids were added in.
        for (const FolderId& id : expanded)
            writer.uuid(id.uuid);
        writer.end_array();
    }
};

// Whether a line of the ".gitignore", whitespace (a carriage return among it) trimmed, is the sidecar's.
bool lists_user_folder(std::string_view text)
{
    constexpr std::string_view whitespace = " \t\r\n\v\f";
    while (!text.empty())
    {
        // On a last line without a line feed this is npos, and substr then takes the rest of the
        // text.
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        const std::size_t first = line.find_first_not_of(whitespace);
        // A blank line has no first character to trim to, and a substr from npos would throw.
        if (first != std::string_view::npos)
        {
            // For " /.user/\r" the first kept index is 1 and the last is 7, so 7 - 1 + 1 = 7
            // characters remain: "/.user/".
            line = line.substr(first, line.find_last_not_of(whitespace) - first + 1);
            // Only the exact line counts. A commented "# /.user/" or a differently written
            // ".user/" does not, and the line is then added as well.
            if (line == gitignore_line)
                return true;
        }
        if (end == std::string_view::npos)
            break;
        // The line feed goes too, so the text shrinks on every round and one that ends in a line
        // feed ends the loop as empty.
        text.remove_prefix(end + 1);
    }
    return false;
}

// The file a chain of symbolic links ends at (itself when it is none), so that replacing it keeps the links.
// A chain that does not end fails the read before any write, so the cap only bounds the walk.
std::filesystem::path follow_links(std::filesystem::path file)
{
    for (int hop = 0; hop < 40; ++hop)
    {
        std::error_code error;
        // symlink_status looks at the link itself, not at what it points to, so a link whose
        // target is missing is still followed and a plain or missing file ends the walk.
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(file, error)) || error)
            break;
        std::filesystem::path target = std::filesystem::read_symlink(file, error);
        if (error)
            break;
        // A relative target counts from the link's own folder, not from the process's working
        // folder: "/p/.gitignore" linking to "../shared/ignore" gives "/p/../shared/ignore".
        file = target.is_absolute() ? target : file.parent_path() / target;
    }
    return file;
}

base::Result<void, storage::IoFailure> add_gitignore_line(const std::filesystem::path& project_folder,
                                                          storage::SaveFiles& files)
{
    const std::filesystem::path file = follow_links(project_folder / gitignore_name);
    std::string text;
    // Only a missing file may stand for empty text. The file is written back whole below, so
    // treating another read failure as empty would replace the user's lines with this single one.
    if (auto read = app_data::read_file(file))
        text = std::move(*read);
    else if (read.error().io_kind != wobrix::io::format::IoErrorKind::not_found)
        return base::fail(std::move(read).error());
    // Once the line is there, later saves leave the file untouched.
    if (lists_user_folder(text))
        return {};
    // Without this, a file ending in "build" would get the joined line "build/.user/" and lose its
    // own pattern.
    if (!text.empty() && !text.ends_with('\n'))
        text += '\n';
    text += gitignore_line;
    text += '\n';
    return storage::replace_file(files, file, text);
}
} // namespace

// Both json_record overloads have deduced return types, so they must stay defined above the
// functions that read or write a ViewState.
constexpr auto json_record(std::type_identity<ClipTreeViewState>)
{
    using base::json::omittable_field;
    return base::json::record<ClipTreeViewState>(
        "ClipTreeViewState", omittable_field<&ClipTreeViewState::expanded, ExpandedFoldersCodec>("expanded"));
}

// Nests the record above, so the ids sit in the file as {"clip_tree": {"expanded": [...]}}.
constexpr auto json_record(std::type_identity<ViewState>)
{
    using base::json::omittable_field;
    return base::json::record<ViewState>("ViewState", omittable_field<&ViewState::clip_tree>("clip_tree"));
}

ExpandedFolders read_view_state(const std::filesystem::path& project_folder)
{
    const std::filesystem::path file = project_folder / user_folder_name / sidecar_name;
    auto bytes = app_data::read_file(file);
    if (!bytes)
    {
        if (bytes.error().io_kind != wobrix::io::format::IoErrorKind::not_found)
            base::log::warn(log_target, read_failed(file, bytes.error()));
        return {};
    }
    auto state = base::json::read_text<ViewState>(*bytes);
    if (!state)
    {
        base::log::warn(log_target, parse_failed(file, state.error()));
        return {};
    }
    return std::move(state->clip_tree.expanded);
}

std::string view_state_text(const ExpandedFolders& expanded)
{
    base::json::Writer writer(base::json::Writer::Layout::pretty);
    // Writes through the same record that read_view_state parses with, so a key renamed there
    // changes both directions at once and existing sidecars no longer supply that member.
    base::json::Codec<ViewState>::write(writer, ViewState{ClipTreeViewState{expanded}});
    // Ids and keys only: nothing here can be refused.
    std::string text = *std::move(writer).finish();
    if (text.ends_with('\n'))
        text.pop_back();
    return text;
}

base::Result<void, storage::IoFailure> write_view_state(const ExpandedFolders& expanded,
                                                        const std::filesystem::path& project_folder,
                                                        storage::SaveFiles& files)
{
    const std::filesystem::path folder = project_folder / user_folder_name;
    // The folder has to exist before the sidecar can be placed in it.
    if (auto made = files.create_folders(folder); !made)
        return made;
    if (auto written = storage::replace_file(files, folder / sidecar_name, view_state_text(expanded));
        !written)
        return written;
    // Comes last, so a failure on the ".gitignore" still leaves the new view state on disk, though
    // the caller gets the error.
    return add_gitignore_line(project_folder, files);
}

} // namespace backend::workspace::project::view_state
