// Copying an imported audio file into the assets folder, and preparing its registry entry for the planner.

#include "backend/src/workspace/project/assets/import_audio.h"

#include "backend/src/app_data/app_data.h"
#include "backend/src/protocol/project_mutation/project_mutation.h"
#include "backend/src/workspace/path_components.h"
#include "backend/src/workspace/project/assets/asset_probe.h"
#include "backend/src/workspace/project/assets/messages.h"
#include "backend/src/workspace/project/project.h"
#include "base/src/json/utf8.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

namespace backend::workspace::project
{

namespace
{

namespace cd = corvane::document;
namespace fs = std::filesystem;
using cd::storage::IoFailure;
using wobrix::io::format::IoErrorKind;

IoFailure invalid_source(std::string_view text)
{
    return IoFailure::io(IoErrorKind::invalid_input, std::string(text));
}

// A dangling link counts as taken: copying onto it would write wherever it points.
base::Result<bool, IoFailure> name_taken(const fs::path& candidate)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(candidate, error);
    if (error && error != std::errc::no_such_file_or_directory)
        return base::fail(app_data::io_failure_of(error.value()));
    return fs::exists(status);
}

struct TargetName
{
    std::string name;
    // Holds the same content already: nothing to copy.
    bool present = false;
};

// The imported file's content; its size when the system gave one.
struct SourceContent
{
    cd::asset::ContentHash hash;
    std::optional<std::uintmax_t> size;
};

// Free, or already holding this content. A file of another size cannot hold it, and is not read; one whose
// size cannot be had is hashed, which reports why it cannot be read.
base::Result<std::optional<TargetName>, IoFailure> try_target(const fs::path& assets, std::string candidate,
                                                              const SourceContent& content)
{
    auto taken = name_taken(assets / candidate);
    if (!taken)
        return base::fail(std::move(taken).error());
    if (!*taken)
        return std::optional<TargetName>(TargetName{std::move(candidate), false});
    std::error_code error;
    const std::uintmax_t size = fs::file_size(assets / candidate, error);
    if (!error && content.size && size != *content.size)
        return std::optional<TargetName>();
    auto there = cd::asset::ContentHash::of_file(assets / candidate);
    if (!there)
        return base::fail(assets::asset_io_failure(there.error()));
    if (*there == content.hash)
        return std::optional<TargetName>(TargetName{std::move(candidate), true});
    return std::optional<TargetName>();
}

// The name itself, then stem "_2" extension, stem "_3" extension and so on. A name whose only dot leads it
// (".wav") has no extension.
base::Result<TargetName, IoFailure> choose_target(const fs::path& assets, const std::string& name,
                                                  const SourceContent& content)
{
    auto first = try_target(assets, name, content);
    if (!first)
        return base::fail(std::move(first).error());
    if (*first)
        return std::move(**first);
    const std::size_t dot = name.rfind('.');
    const bool has_extension = dot != std::string::npos && dot != 0;
    const std::string stem = has_extension ? name.substr(0, dot) : name;
    const std::string extension = has_extension ? name.substr(dot) : std::string();
    for (std::uint64_t n = 2;; ++n)
    {
        auto numbered = try_target(assets, stem + "_" + std::to_string(n) + extension, content);
        if (!numbered)
            return base::fail(std::move(numbered).error());
        if (*numbered)
            return std::move(**numbered);
    }
}

} // namespace

namespace assets
{

base::Result<ImportedFile, IoFailure> import_audio_file(CreatedFiles& created, const fs::path& source,
                                                        const fs::path& project_folder)
{
    const std::optional<fs::path> last = last_named_component(source);
    if (!last || !base::json::is_valid_utf8(last->native()))
        return base::fail(invalid_source(messages::source_name_missing));
    const std::string name = last->native();
    if (name.find('\\') != std::string::npos)
        return base::fail(invalid_source(messages::source_name_backslash));

    const fs::path assets = project_folder / "assets";
    std::error_code error;
    fs::create_directories(assets, error);
    if (error)
        return base::fail(app_data::io_failure_of(error.value()));
    auto hash = cd::asset::ContentHash::of_file(source);
    if (!hash)
        return base::fail(assets::asset_io_failure(hash.error()));
    const std::uintmax_t source_size = fs::file_size(source, error);
    const SourceContent content{*hash, error ? std::nullopt : std::optional(source_size)};
    auto chosen = choose_target(assets, name, content);
    if (!chosen)
        return base::fail(std::move(chosen).error());
    auto bundle_path = cd::asset::BundlePath::from_text(chosen->name);
    if (!bundle_path)
        return base::fail(invalid_source(cd::asset::message(bundle_path.error())));

    if (!chosen->present)
    {
        const fs::path target = assets / chosen->name;
        fs::copy_file(source, target, error);
        if (error)
        {
            std::error_code ignored;
            fs::remove(target, ignored);
            return base::fail(app_data::io_failure_of(error.value()));
        }
        created.push_back(target);
    }
    return ImportedFile{std::move(*bundle_path), *hash};
}

} // namespace assets

base::Result<ImportStep, workspace::project::MutationError>
Project::import_audio(const protocol::project_mutation::ProjectMutation& mutation,
                      const std::optional<fs::path>& project_folder, assets::CreatedFiles& created,
                      assets::PendingImports& pending, const assets::AudioProbe& probe)
{
    using workspace::project::MutationError;
    const auto* import = std::get_if<protocol::project_mutation::ImportAsset>(&mutation);
    if (import == nullptr)
        return ImportStep::nothing_to_do;
    if (pending.contains(import->id))
        return base::fail(MutationError{MutationError::DuplicateImport{import->id}});
    if (!project_folder)
        return base::fail(MutationError{MutationError::ProjectNotSaved{}});
    auto placed = assets::import_audio_file(created, import->path, *project_folder);
    if (!placed)
        return base::fail(MutationError{MutationError::ImportAssetIo{std::move(placed).error()}});

    // The entry describes the copy, so its facts are read from the copy: a source changed in between would
    // give facts the first scan of the copy contradicts.
    const std::string placed_file =
        cd::asset::bundle_path_to_file_path(placed->path, *project_folder / "assets").string();
    auto meta = probe(placed_file);
    if (!meta)
        return base::fail(MutationError{MutationError::ReadAudioFile{std::move(meta).error()}});
    if (meta->duration_frames > cd::asset::BeyondFrameRange::max_frames)
        return base::fail(MutationError{MutationError::AudioBeyondFrameRange{{meta->duration_frames}}});
    auto size = cd::asset_scans::file_len_of(placed_file);
    if (!size)
        return base::fail(
            MutationError{MutationError::ImportAssetIo{assets::asset_io_failure(size.error())}});

    // The copy step has refused a last component that is missing or not UTF-8.
    std::string original_filename = last_named_component(import->path)->native();
    const cd::asset::Timestamp now =
        std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
    pending.insert_or_assign(import->id,
                             cd::asset::AssetEntry{std::move(placed->path), std::move(original_filename), now,
                                                   placed->hash, *size, std::move(*meta)});
    return ImportStep::prepared;
}

} // namespace backend::workspace::project
