// Saving a current-version project folder. The calling thread; no state but the name generator's.

#include "corvane/src/document/storage/save.h"

#include "base/src/stop.h"
#include "corvane/src/document/storage/bundle_files.h"
#include "corvane/src/document/storage/records/document_v14.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string>

namespace corvane::document::storage
{

namespace
{

namespace format = wobrix::io::format;

std::string temp_file_name()
{
    static constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string name = ".tmp";
    for (int i = 0; i < 6; ++i)
        name += alphabet[pick(random)];
    return name;
}

base::Error written_failure(const IoFailure& error)
{
    return base::Error{io_failure_text(error)};
}

DocumentSaveError fail_with(auto variant)
{
    return DocumentSaveError{std::move(variant)};
}

} // namespace

namespace
{

// The steps of a replacement, in order; a failure names its step.
enum class ReplaceStep : std::uint8_t
{
    create_folders,
    create_temp,
    write_body,
    write_tail,
    sync,
    rename,
    sync_folder,
};

struct ReplaceFailure
{
    ReplaceStep step;
    IoFailure error;
};

// A new file's bytes written and synced under a temporary name beside its target, not yet in place.
struct Staged
{
    std::filesystem::path temp;
    std::filesystem::path target;
};

// `body` then `tail` (written on its own when not empty) into a new temporary file beside `target`, synced
// and closed. A temporary file made is removed on any failure.
base::Result<Staged, ReplaceFailure> stage(SaveFiles& files, const std::filesystem::path& target,
                                           std::string_view body, std::string_view tail)
{
    const std::filesystem::path folder = target.parent_path();
    base::check(!folder.empty(), "a replaced file's path always has a parent directory");
    if (auto made = files.create_folders(folder); !made)
        return base::fail(ReplaceFailure{ReplaceStep::create_folders, std::move(made).error()});

    std::filesystem::path temp;
    SaveFiles::File file = -1;
    for (int attempt = 0;; ++attempt)
    {
        temp = folder / temp_file_name();
        auto created = files.create_new(temp);
        if (created)
        {
            file = *created;
            break;
        }
        if (created.error().os_error != EEXIST || attempt + 1 == max_temp_file_attempts)
            return base::fail(ReplaceFailure{ReplaceStep::create_temp, std::move(created).error()});
    }

    std::optional<ReplaceFailure> failure;
    if (auto written = files.write(file, body); !written)
        failure = ReplaceFailure{ReplaceStep::write_body, std::move(written).error()};
    else if (auto ended = tail.empty() ? base::Result<void, IoFailure>() : files.write(file, tail); !ended)
        failure = ReplaceFailure{ReplaceStep::write_tail, std::move(ended).error()};
    else if (auto synced = files.sync(file); !synced)
        failure = ReplaceFailure{ReplaceStep::sync, std::move(synced).error()};
    files.close(file);
    if (failure)
    {
        // Nothing else can be done about a temporary file that will not go: the failure reported is the
        // write's.
        (void)files.remove(temp);
        return base::fail(std::move(*failure));
    }
    return Staged{std::move(temp), target};
}

// The staged file renamed over its target; the temporary file removed when the rename fails.
base::Result<void, ReplaceFailure> put_in_place(SaveFiles& files, const Staged& staged)
{
    if (auto moved = files.rename(staged.temp, staged.target); !moved)
    {
        (void)files.remove(staged.temp);
        return base::fail(ReplaceFailure{ReplaceStep::rename, std::move(moved).error()});
    }
    return {};
}

// The one replacement routine: staged, renamed over the target, the folder synced.
base::Result<void, ReplaceFailure> replace_through_temp(SaveFiles& files, const std::filesystem::path& target,
                                                        std::string_view body, std::string_view tail)
{
    auto staged = stage(files, target, body, tail);
    if (!staged)
        return base::fail(std::move(staged).error());
    if (auto placed = put_in_place(files, *staged); !placed)
        return placed;
    if (auto synced = files.sync_folder(target.parent_path()); !synced)
        return base::fail(ReplaceFailure{ReplaceStep::sync_folder, std::move(synced).error()});
    return {};
}

// A bundle file's text: its own closing line feed is written on its own.
std::pair<std::string_view, std::string_view> bundle_parts(std::string_view text)
{
    const std::string_view body = text.ends_with('\n') ? text.substr(0, text.size() - 1) : text;
    return {body, "\n"};
}

DocumentSaveError save_error_of(ReplaceFailure failure)
{
    switch (failure.step)
    {
    case ReplaceStep::create_folders:
        return fail_with(DocumentSaveError::CreateDirs{std::move(failure.error)});
    case ReplaceStep::create_temp:
        return fail_with(DocumentSaveError::CreateTempFile{std::move(failure.error)});
    case ReplaceStep::write_body:
    case ReplaceStep::sync:
        return fail_with(DocumentSaveError::Serialize{written_failure(failure.error)});
    case ReplaceStep::write_tail:
        return fail_with(DocumentSaveError::WriteNewline{std::move(failure.error)});
    case ReplaceStep::rename:
    case ReplaceStep::sync_folder:
        return fail_with(DocumentSaveError::MoveTempFile{std::move(failure.error)});
    }
    base::fatal_stop("a replacement step has no save error");
}

} // namespace

base::Result<void, DocumentSaveError> write_bundle_file(SaveFiles& files, const std::filesystem::path& target,
                                                        std::string_view text)
{
    const auto [body, tail] = bundle_parts(text);
    if (auto replaced = replace_through_temp(files, target, body, tail); !replaced)
        return base::fail(save_error_of(std::move(replaced).error()));
    return {};
}

base::Result<void, IoFailure> replace_file(SaveFiles& files, const std::filesystem::path& target,
                                           std::string_view bytes)
{
    auto replaced = replace_through_temp(files, target, bytes, {});
    if (!replaced)
        return base::fail(std::move(replaced).error().error);
    return {};
}

base::Result<void, DocumentSaveError> write_bundle(const std::filesystem::path& folder,
                                                   const records::StoredDocumentV14& document,
                                                   const Generator& generator, SaveFiles& files)
{
    auto texts = folder_texts(document, generator);
    if (!texts)
        return base::fail(fail_with(DocumentSaveError::Serialize{std::move(texts).error()}));

    // Writing or removing clip files through a linked "clips" folder would change files outside the project.
    const std::filesystem::path clips_folder = folder / "clips";
    std::error_code status_error;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(clips_folder, status_error)))
        return base::fail(fail_with(DocumentSaveError::CreateDirs{
            IoFailure::io(format::IoErrorKind::invalid_input, std::string(linked_folder_prefix) + "clips")}));
    if (auto made = files.create_folders(clips_folder); !made)
        return base::fail(fail_with(DocumentSaveError::CreateDirs{std::move(made).error()}));

    // An unreadable old list only means that no clip file is removed.
    std::vector<ClipId> old_clips;
    if (auto listed = read_clip_id_list(FolderReader(folder)))
        old_clips = std::move(*listed);

    // Every file is written in full beside its target before any takes its place, so that a failed write
    // (a full disk) leaves the old project whole. The renames then go clip files first and document.json
    // last, so that no list names a file not yet in place.
    std::vector<std::pair<std::filesystem::path, std::string_view>> texts_in_order;
    for (const auto& [id, text] : texts->clip_files)
        texts_in_order.emplace_back(folder / clip_file_name(id), text);
    texts_in_order.emplace_back(folder / "clip_tree.json", texts->clip_tree);
    texts_in_order.emplace_back(folder / "assets.json", texts->assets);
    texts_in_order.emplace_back(folder / "clips.json", texts->clips);
    texts_in_order.emplace_back(folder / "document.json", texts->document);

    std::vector<Staged> staged;
    auto drop_staged = [&](std::size_t from)
    {
        for (std::size_t i = from; i < staged.size(); ++i)
            (void)files.remove(staged[i].temp);
    };
    for (const auto& [target, text] : texts_in_order)
    {
        const auto [body, tail] = bundle_parts(text);
        auto made = stage(files, target, body, tail);
        if (!made)
        {
            drop_staged(0);
            return base::fail(save_error_of(std::move(made).error()));
        }
        staged.push_back(std::move(*made));
    }
    for (std::size_t i = 0; i < staged.size(); ++i)
        if (auto placed = put_in_place(files, staged[i]); !placed)
        {
            drop_staged(i + 1);
            return base::fail(save_error_of(std::move(placed).error()));
        }
    for (const std::filesystem::path& synced_folder : {clips_folder, folder})
        if (auto synced = files.sync_folder(synced_folder); !synced)
            return base::fail(fail_with(DocumentSaveError::MoveTempFile{std::move(synced).error()}));

    for (const ClipId& id : old_clips)
    {
        if (document.clips.contains(id))
            continue;
        auto removed = files.remove(folder / clip_file_name(id));
        if (!removed && removed.error().io_kind != format::IoErrorKind::not_found)
            return base::fail(fail_with(DocumentSaveError::RemoveDroppedClip{std::move(removed).error()}));
    }
    return {};
}

} // namespace corvane::document::storage
