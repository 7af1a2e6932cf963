#pragma once
// The files of a project folder: the one callback every reader opens them through, the reader of a folder on
// disk, and the reads of one whole file (its bytes, then one JSON value) with the load errors that name it.
// A reader serves one thread at a time; the read functions keep no state.

#include "corvane/src/document/storage/errors.h"
#include "wobrix/src/io/stream/pool/resolver.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::document::storage
{

namespace records
{
struct AssetEntryV1;
struct AssetEntryV9;
struct ClipTreeV2;
struct ClipTreeV7;
} // namespace records

// Project files and assets alike are opened by their name relative to the folder ("clips.json",
// "clips/<id>.json", "assets/kick.wav"); a missing file is an io error of kind not_found.
using BundleFileReader = wobrix::io::stream::pool::AssetFileSystem;

// The reader of a folder on disk. Names are checked by their text alone: a ":" or "\" anywhere, or a ".."
// component, is refused with an io error of kind invalid_input, "path escapes root: " and the name; empty
// and "." components are left out. A name that passes through a folder which is a symbolic link is refused
// with invalid_input, "path passes through a linked folder: " and the name. Files open read-only without
// waiting, and only regular files (a link to one opens like any file).
class FolderReader final : public BundleFileReader
{
public:
    explicit FolderReader(std::filesystem::path folder) : folder_(std::move(folder)) {}

    base::Result<std::unique_ptr<wobrix::io::format::ByteSource>, wobrix::io::format::DecoderError>
    open(const std::string& path) const override;

private:
    std::filesystem::path folder_;
};

inline constexpr std::string_view linked_folder_prefix = "path passes through a linked folder: ";

// "clips/<id>.json", the identifier in its hyphenated lower-case form.
std::string clip_file_name(const ClipId& clip);

// The whole content of one file: Open when it cannot be opened, Deserialize when reading fails part-way or
// the file does not fit in memory. Its own size never sizes the buffer: the bytes read do.
base::Result<std::string, DocumentLoadError> read_bundle_file(const BundleFileReader& reader,
                                                              std::string_view name);

// "clips.json": identifiers in any UUID form, in file order, repeats kept. Any open failure is Open, a
// missing file included.
base::Result<std::vector<ClipId>, DocumentLoadError> read_clip_id_list(const BundleFileReader& reader);
// "clip_tree.json" of versions 2 to 6, the flat tree, not yet checked.
base::Result<records::ClipTreeV2, DocumentLoadError> read_clip_tree_v2(const BundleFileReader& reader);
// "assets.json" of versions 2 to 8, by identifier.
base::Result<std::map<wobrix::core::AssetId, records::AssetEntryV1>, DocumentLoadError>
read_asset_registry_v1(const BundleFileReader& reader);
// "clip_tree.json" of versions 7 to 14, not yet checked.
base::Result<records::ClipTreeV7, DocumentLoadError> read_clip_tree_v7(const BundleFileReader& reader);
// "assets.json", by identifier.
base::Result<std::map<wobrix::core::AssetId, records::AssetEntryV9>, DocumentLoadError>
read_asset_registry_v9(const BundleFileReader& reader);

} // namespace corvane::document::storage
