// Reading, writing and changing the list of recent projects.

#include "backend/src/recents/recents.h"

#include "backend/src/app_data/app_data.h"
#include "base/src/json/io.h"
#include "base/src/json/utf8.h"
#include "base/src/log.h"
#include "corvane/src/document/storage/save.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <system_error>

namespace backend::recents
{

namespace
{
// Keeps the recent projects as a list of paths with the newest first, reads it from a JSON file
// and writes it back when it changes. Recents::apply returns true when an update changed nothing,
// the same sense as the `unchanged` flag on which PersistRecentsOnChange skips the write. A file
// that exists but cannot be read or parsed loads as an empty list with a flag set. When the
// subscriber is created with its `damaged` flag set, it moves the old file aside before the first
// write.
constexpr std::string_view recents_target = "vessik::recents";
constexpr std::string_view recents_root_target = "vessik";
constexpr std::string_view invalid_utf8_path = "path contains invalid UTF-8 characters";

namespace storage = corvane::document::storage;

struct RecentsFile
{
    std::vector<std::string> paths;
};

// Describes the file for reading only. recents_text writes the "paths" key by hand, so a change to
// the format has to be made in both places.
constexpr auto json_record(std::type_identity<RecentsFile>)
{
    using base::json::field;
    return base::json::record<RecentsFile>("Recents", field<&RecentsFile::paths>("paths"));
}

// Paths as paths, component by component: repeated and trailing separators do not count.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b)
{
    auto a_at = a.begin();
    auto b_at = b.begin();
    for (;;)
    {
        // A trailing separator shows up as an empty component, so "/a/b/" has one more than
        // "/a/b"; skipping empty ones makes the two equal.
        while (a_at != a.end() && a_at->empty())
            ++a_at;
        while (b_at != b.end() && b_at->empty())
            ++b_at;
        // Both sides must run out together: "/a" and "/a/b" agree until the first ends, and are
        // still different.
        if (a_at == a.end() || b_at == b.end())
            return a_at == a.end() && b_at == b.end();
        if (*a_at != *b_at)
            return false;
        ++a_at;
        ++b_at;
    }
}

std::string quoted(const std::filesystem::path& path)
{
    return "`" + path.string() + "`";
}
} // namespace

// Only an Add can fail, and it does so before the list is touched.
base::Result<bool, storage::IoFailure> Recents::apply(const RecentsUpdate& update)
{
    if (std::holds_alternative<RecentsUpdate::Clear>(update.value))
    {
        const bool unchanged = paths.empty();
        paths.clear();
        return unchanged;
    }
    if (std::holds_alternative<RecentsUpdate::RemoveUnavailable>(update.value))
    {
        const auto removed = std::erase_if(paths,
                                           [](const std::filesystem::path& path)
                                           {
                                               // The error is set for a path that does not exist as
                                               // well as for one that cannot be examined, so
                                               // testing it covers both.
                                               std::error_code error;
                                               (void)std::filesystem::status(path, error);
                                               return static_cast<bool>(error);
                                           });
        return removed == 0;
    }
    std::error_code error;
    // Resolving links and relative parts first lets one project reached by two routes take a
    // single entry. It also means that only an existing path can be added.
    std::filesystem::path canonical =
        std::filesystem::canonical(std::get<RecentsUpdate::Add>(update.value).path, error);
    if (error)
        return base::fail(app_data::io_failure_of(error.value()));
    // The list is stored as JSON strings, and recents_text leaves out a path that is not valid
    // UTF-8, so such a path would vanish at the next load.
    if (!base::json::is_valid_utf8(canonical.native()))
        return base::fail(storage::IoFailure::io(wobrix::io::format::IoErrorKind::invalid_input,
                                                 std::string(invalid_utf8_path)));
    if (!paths.empty() && same_path(paths.front(), canonical))
        return true;
    // The old entry goes before the new one is inserted, or the new one would be erased too.
    // Adding C to A, B, C gives C, A, B; a new path at the full length pushes out the last one.
    std::erase_if(paths, [&](const std::filesystem::path& path) { return same_path(path, canonical); });
    paths.insert(paths.begin(), std::move(canonical));
    if (paths.size() > max_recents)
        paths.resize(max_recents);
    return false;
}

LoadedRecents load_recents(const std::filesystem::path& file)
{
    auto bytes = app_data::read_file(file);
    if (!bytes)
    {
        // A file that does not exist yet is the normal empty start, so it is neither logged nor
        // flagged.
        if (bytes.error().io_kind == wobrix::io::format::IoErrorKind::not_found)
            return {};
        base::log::warn(recents_target, "Could not read recent projects from " + quoted(file) + ": " +
                                            storage::io_failure_text(bytes.error()));
        return {{}, true};
    }
    auto read = base::json::read_text<RecentsFile>(*bytes);
    if (!read)
    {
        base::log::warn(recents_target,
                        "Ignoring damaged recent projects in " + quoted(file) + ": " + read.error().message);
        return {{}, true};
    }
    LoadedRecents loaded;
    loaded.recents.paths.assign(read->paths.begin(), read->paths.end());
    return loaded;
}

std::string recents_text(const Recents& recents)
{
    base::json::Writer writer(base::json::Writer::Layout::pretty);
    writer.begin_object();
    writer.key("paths");
    writer.begin_array();
    for (const std::filesystem::path& path : recents.paths)
        if (base::json::is_valid_utf8(path.native()))
            writer.string(path.native());
    writer.end_array();
    writer.end_object();
    // Strings only: nothing here can be refused.
    std::string text = *std::move(writer).finish();
    if (text.ends_with('\n'))
        text.pop_back();
    return text;
}

base::Result<void, storage::IoFailure> save_recents(const Recents& recents, const std::filesystem::path& file,
                                                    storage::SaveFiles& files)
{
    return app_data::write_private_file(files, file, recents_text(recents));
}

// Tells whether the file may now be written. A file that has meanwhile disappeared counts as yes,
// since nothing is left to keep. If the move fails the flag stays set, so the next change tries
// again; once it is cleared, later good files are not moved aside.
bool PersistRecentsOnChange::keep_damaged()
{
    if (!damaged_)
        return true;
    std::filesystem::path kept = file_;
    kept += ".damaged";
    auto moved = files_->rename(file_, kept);
    if (!moved && moved.error().io_kind != wobrix::io::format::IoErrorKind::not_found)
    {
        base::log::warn(recents_target, "Could not keep the damaged recent projects " + quoted(file_) +
                                            " as " + quoted(kept) + ", so they are not replaced: " +
                                            storage::io_failure_text(moved.error()));
        return false;
    }
    if (moved)
        base::log::warn(recents_target,
                        "Kept the damaged recent projects " + quoted(file_) + " as " + quoted(kept));
    damaged_ = false;
    return true;
}

void PersistRecentsOnChange::operator()(const Recents& recents, bool unchanged)
{
    // The `unchanged` test comes first, so a damaged file stays where it is until there is a new
    // list to write.
    if (unchanged || !keep_damaged())
        return;
    // A failed write is only logged. Each write holds the whole list, so the next change that is
    // saved makes up for it.
    if (auto saved = save_recents(recents, file_, *files_); !saved)
        base::log::warn(recents_root_target, "Could not write recent projects to " + quoted(file_) + ": " +
                                                 storage::io_failure_text(saved.error()));
}

brenloc::store::Subscription persist_recents_on_change(RecentsStore& store, std::filesystem::path file,
                                                       bool damaged, storage::SaveFiles& files)
{
    return store.subscribe(PersistRecentsOnChange(std::move(file), damaged, files));
}

} // namespace backend::recents
