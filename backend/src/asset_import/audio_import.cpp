// Classing and walking import paths; the audio test probes each candidate's container and decodes nothing.

#include "backend/src/asset_import/audio_import.h"

#include "backend/src/asset_import/messages.h"
#include "backend/src/asset_import/natural_order.h"
#include "backend/src/protocol/path_text.h"

#include "wobrix/src/analysis/peak/cache.h"
#include "wobrix/src/io/format/decoder.h"
#include "wobrix/src/io/format/source.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

namespace backend::asset_import
{
namespace
{

namespace fs = std::filesystem;
using protocol::is_utf8_path;
using protocol::path_text;
using protocol::answer::AudioFolder;
using protocol::answer::AudioImportTarget;
using protocol::answer::QueryAnswer;
using protocol::answer::QueryError;
using protocol::answer::SkippedImportPath;

// The lower-cased extension when it is one of the audio ones.
std::optional<std::string> audio_extension(const fs::path& path)
{
    std::optional<std::string> extension = wobrix::analysis::peak::extension_hint(path.native());
    if (!extension || std::find(AUDIO_FILE_EXTENSIONS.begin(), AUDIO_FILE_EXTENSIONS.end(), *extension) ==
                          AUDIO_FILE_EXTENSIONS.end())
        return std::nullopt;
    return extension;
}

bool probes_as_audio(const fs::path& path, const std::optional<std::string>& hint)
{
    namespace format = wobrix::io::format;
    auto source = format::FileSource::open(path.native());
    if (!source)
        return false;
    const format::DecoderBackend& decoder = format::platform_decoder();
    auto container = decoder.probe(std::make_unique<format::BufferedSource>(std::move(*source)), hint);
    if (!container)
        return false;
    const format::Track* track = (*container)->default_track();
    return track != nullptr && track->audio.has_value() && decoder.has_codec(**container, *track);
}

// The folder's final component; the whole path when it has none (the root, or one ending in "..").
std::string folder_name(const fs::path& folder)
{
    fs::path trimmed = folder;
    // "/music/" and "/music/." name the folder "music", as "/music" does.
    while (trimmed.has_relative_path() && (!trimmed.has_filename() || trimmed.filename() == "."))
        trimmed = trimmed.parent_path();
    const fs::path name = trimmed.filename();
    if (name.empty() || name == "..")
        return path_text(folder);
    return path_text(name);
}

// Sorts by natural key, each computed once; stable, so equal names keep the listing's order.
template <class T, class Name> void sort_naturally(std::vector<T>& items, Name name_of)
{
    std::vector<std::pair<std::u32string, T>> keyed;
    keyed.reserve(items.size());
    for (T& item : items)
    {
        std::u32string key = natural_key(name_of(item));
        keyed.emplace_back(std::move(key), std::move(item));
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return compare_natural_keys(a.first, b.first) < 0; });
    items.clear();
    for (auto& [key, item] : keyed)
        items.push_back(std::move(item));
}

// A file sorts by its final component (the paths listed here are UTF-8).
std::string file_sort_name(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

QueryAnswer audio_extensions_answer()
{
    QueryAnswer::AudioExtensions answer;
    answer.extensions.assign(AUDIO_FILE_EXTENSIONS.begin(), AUDIO_FILE_EXTENSIONS.end());
    return QueryAnswer{std::move(answer)};
}

protocol::answer::QueryResult list_audio_import(const fs::path& path)
{
    if (!path.is_absolute())
        return base::fail(QueryError{QueryError::RelativeAssetPath{path}});
    std::error_code error;
    // Links are followed: a dropped link to a folder lists the folder.
    if (fs::is_directory(fs::status(path, error)))
    {
        AudioImportTarget::Folder folder;
        folder.folder = list_import_folder(path, folder.skipped);
        return QueryAnswer{QueryAnswer::AudioImport{{std::move(folder)}}};
    }
    if (is_importable_audio_file(path))
        return QueryAnswer{QueryAnswer::AudioImport{{AudioImportTarget::File{}}}};
    return QueryAnswer{QueryAnswer::AudioImport{{AudioImportTarget::Unsupported{}}}};
}

AudioFolder list_import_folder(const fs::path& folder, std::vector<SkippedImportPath>& skipped)
{
    AudioFolder listed;
    listed.name = folder_name(folder);
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error)
    {
        push_skipped_entry(skipped, folder, error.message());
        return listed;
    }
    for (; entries != fs::directory_iterator(); entries.increment(error))
    {
        if (error)
            break;
        const fs::directory_entry& entry = *entries;
        const fs::file_status status = entry.symlink_status(error);
        if (error)
        {
            push_skipped_entry(skipped, folder, error.message());
            error.clear();
            continue;
        }
        if (path_text(entry.path().filename()).starts_with('.'))
            continue;
        if (fs::is_directory(status))
        {
            AudioFolder sub = list_import_folder(entry.path(), skipped);
            if (!sub.folders.empty() || !sub.files.empty())
                listed.folders.push_back(std::move(sub));
        }
        else if (is_importable_audio_file(entry.path()))
        {
            if (is_utf8_path(entry.path()))
                listed.files.push_back(entry.path().native());
            else
                push_skipped_entry(skipped, entry.path(), std::string(messages::path_not_utf8));
        }
    }
    // A failed step ends the listing (the iterator cannot move past it); what was listed so far is kept.
    if (error)
        push_skipped_entry(skipped, folder, error.message());

    sort_naturally(listed.folders, [](const AudioFolder& sub) -> const std::string& { return sub.name; });
    sort_naturally(listed.files, file_sort_name);
    return listed;
}

void push_skipped_entry(std::vector<SkippedImportPath>& skipped, const fs::path& path, std::string reason)
{
    skipped.push_back(SkippedImportPath{path_text(path), std::move(reason)});
}

bool is_importable_audio_file(const fs::path& path)
{
    std::optional<std::string> extension = audio_extension(path);
    if (!extension)
        return false;
    // Only a regular file is opened: opening a named pipe would wait for a writer that may never come.
    std::error_code error;
    if (!fs::is_regular_file(fs::status(path, error)))
        return false;
    return probes_as_audio(path, extension);
}

} // namespace backend::asset_import
