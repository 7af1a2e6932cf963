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

// The one replacement routine: `body` then `tail` (written on its own when not empty) into a new
// temporary file beside `target`, synced, renamed over it, the folder synced. A temporary file made is
// removed on any failure before the rename.
base::Result<void, ReplaceFailure> replace_through_temp(SaveFiles& files, const std::filesystem::path& target,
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
    if (!failure)
        if (auto moved = files.rename(temp, target); !moved)
            failure = ReplaceFailure{ReplaceStep::rename, std::move(moved).error()};
    if (failure)
    {
        // Nothing else can be done about a temporary file that will not go: the failure reported is the
        // write's.
        (void)files.remove(temp);
        return base::fail(std::move(*failure));
    }
    if (auto synced = files.sync_folder(folder); !synced)
        return base::fail(ReplaceFailure{ReplaceStep::sync_folder, std::move(synced).error()});
    return {};
}

} // namespace

base::Result<void, DocumentSaveError> write_bundle_file(SaveFiles& files, const std::filesystem::path& target,
                                                        std::string_view text)
{
    // The text's own closing line feed is written on its own.
    const std::string_view body = text.ends_with('\n') ? text.substr(0, text.size() - 1) : text;
    auto replaced = replace_through_temp(files, target, body, "\n");
    if (replaced)
        return {};
    ReplaceFailure failure = std::move(replaced).error();
    switch (failure.step)
    {
    case ReplaceStep::create_folders:
        return base::fail(fail_with(DocumentSaveError::CreateDirs{std::move(failure.error)}));
    case ReplaceStep::create_temp:
        return base::fail(fail_with(DocumentSaveError::CreateTempFile{std::move(failure.error)}));
    case ReplaceStep::write_body:
    case ReplaceStep::sync:
        return base::fail(fail_with(DocumentSaveError::Serialize{written_failure(failure.error)}));
    case ReplaceStep::write_tail:
        return base::fail(fail_with(DocumentSaveError::WriteNewline{std::move(failure.error)}));
    case ReplaceStep::rename:
    case ReplaceStep::sync_folder:
        return base::fail(fail_with(DocumentSaveError::MoveTempFile{std::move(failure.error)}));
    }
    base::fatal_stop("a replacement step has no save error");
}

base::Result<void, IoFailure> replace_file(SaveFiles& files, const std::filesystem::path& target,
                                           std::string_view bytes)
{
    auto replaced = replace_through_temp(files, target, bytes, {});
    if (!replaced)
        return base::fail(std::move(replaced).error().error);
    return {};
}

base::Result<void, DocumentSaveError> write_document_json(SaveFiles& files,
                                                          const std::filesystem::path& target,
                                                          const records::DocumentMetaV13& meta,
                                                          const Generator& generator)
{
    auto text = document_json_text(meta, generator);
    if (!text)
        return base::fail(fail_with(DocumentSaveError::Serialize{std::move(text).error()}));
    return write_bundle_file(files, target, *text);
}

base::Result<void, DocumentSaveError> write_bundle(const std::filesystem::path& folder,
                                                   const records::StoredDocumentV14& document,
                                                   const Generator& generator, SaveFiles& files)
{
    auto texts = folder_texts(document, generator);
    if (!texts)
        return base::fail(fail_with(DocumentSaveError::Serialize{std::move(texts).error()}));

    const std::filesystem::path clips_folder = folder / "clips";
    if (auto made = files.create_folders(clips_folder); !made)
        return base::fail(fail_with(DocumentSaveError::CreateDirs{std::move(made).error()}));

    // An unreadable old list only means that no clip file is removed.
    std::vector<ClipId> old_clips;
    if (auto listed = read_clip_id_list(FolderReader(folder)))
        old_clips = std::move(*listed);

    for (const auto& [id, text] : texts->clip_files)
        if (auto written = write_bundle_file(files, folder / clip_file_name(id), text); !written)
            return written;
    if (auto written = write_bundle_file(files, folder / "clip_tree.json", texts->clip_tree); !written)
        return written;
    if (auto written = write_bundle_file(files, folder / "assets.json", texts->assets); !written)
        return written;
    if (auto written = write_bundle_file(files, folder / "clips.json", texts->clips); !written)
        return written;
    if (auto written = write_document_json(files, folder / "document.json", document.meta, generator);
        !written)
        return written;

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
