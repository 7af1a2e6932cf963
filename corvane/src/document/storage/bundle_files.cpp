// Opening and reading the files of a project folder. The caller's thread; no state.

#include "corvane/src/document/storage/bundle_files.h"

#include "corvane/src/document/storage/bundle_record_file.h"
#include "corvane/src/document/storage/records/assets.h"
#include "corvane/src/document/storage/records/tree.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <span>

namespace corvane::document::storage
{

namespace
{

namespace format = wobrix::io::format;

// Opens project files by name below a folder and reads them whole into memory.
// `FolderReader::open` refuses names by their text first, then builds the path one component at a
// time and stops at linked folders; `read_bundle_file` drains the stream of whichever reader it is
// given, and the record readers at the end decode that text through `read_record_file`. The buffer
// starts at this size whatever the file's own size.
constexpr std::size_t first_read_size = 64 * 1024;

bool escapes_root(std::string_view name)
{
    // On Windows a colon can name a drive or a stream and a backslash separates folders, which the
    // split at "/" below would not see.
    if (name.find_first_of(":\\") != std::string_view::npos)
        return true;
    // Whole components are compared, so "a..b" passes while "a/../b" is refused at its second
    // component (start 2, end 4). After the last component `start` becomes size() + 1, which ends
    // the loop.
    for (std::size_t start = 0; start <= name.size();)
    {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos)
            end = name.size();
        if (name.substr(start, end - start) == "..")
            return true;
        start = end + 1;
    }
    return false;
}

bool is_link(const std::filesystem::path& path)
{
    // The overload taking an error code does not throw. A path that is missing or cannot be
    // examined counts as no link, which leaves the failure to the later open.
    std::error_code error;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path, error));
}

} // namespace

base::Result<std::unique_ptr<format::ByteSource>, format::DecoderError>
FolderReader::open(const std::string& path) const
{
    if (escapes_root(path))
        return base::fail(
            format::DecoderError::io(format::IoErrorKind::invalid_input, "path escapes root: " + path));
    std::filesystem::path file = folder_;
    for (std::size_t start = 0; start <= path.size();)
    {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string_view component = std::string_view(path).substr(start, end - start);
        // The link test looks at the path built so far, before the component is added. For
        // "clips/a.json" the first round only appends "clips", and the second tests that folder
        // and then appends the file. The project folder itself and the final component are
        // therefore not tested.
        if (!component.empty() && component != ".")
        {
            // A linked folder ("clips", "assets" or one below) would lead reads out of the project.
            if (file != folder_ && is_link(file))
                return base::fail(format::DecoderError::io(format::IoErrorKind::invalid_input,
                                                           std::string(linked_folder_prefix) + path));
            // A component holds no "/", ":" or "\", so appending extends the path and cannot
            // replace it, as an absolute right-hand side would.
            file /= component;
        }
        start = end + 1;
    }
    return format::FileSource::open(file.string());
}

std::string clip_file_name(const ClipId& clip)
{
    return "clips/" + clip.to_string() + ".json";
}

base::Result<std::string, DocumentLoadError> read_bundle_file(const BundleFileReader& reader,
                                                              std::string_view name)
{
    auto stream = reader.open(std::string(name));
    if (!stream)
        return base::fail(
            DocumentLoadError{DocumentLoadError::Open{std::string(name), std::move(stream).error()}});
    std::string text;
    try
    {
        std::size_t used = 0;
        text.resize(first_read_size);
        for (;;)
        {
            // A full buffer must grow before the next read: an empty span would yield 0 bytes and
            // pass for the end of the file. A file of 100 KiB fills the first 64 KiB, then
            // continues in a buffer of 128 KiB.
            if (used == text.size())
                text.resize(text.size() * 2);
            auto got =
                (*stream)->read(std::as_writable_bytes(std::span(text.data() + used, text.size() - used)));
            if (!got)
                return base::fail(DocumentLoadError{DocumentLoadError::Deserialize{
                    std::string(name), base::Error{io_failure_text(got.error())}}});
            if (*got == 0)
                break;
            used += *got;
        }
        // Cuts off the part of the buffer that was never filled, which would otherwise follow the
        // content as zero bytes.
        text.resize(used);
    }
    catch (const std::bad_alloc&)
    {
        text = std::string();
        // Running out of memory is reported like a failed read, with ENOMEM as its code, so the
        // caller gets an error naming the file and not an exception.
        return base::fail(DocumentLoadError{DocumentLoadError::Deserialize{
            std::string(name), base::Error{io_failure_text(format::DecoderError::io(
                                   format::IoErrorKind::other, std::strerror(ENOMEM), ENOMEM))}}});
    }
    return text;
}

base::Result<std::vector<ClipId>, DocumentLoadError> read_clip_id_list(const BundleFileReader& reader)
{
    return read_record_file<std::vector<ClipId>>(reader, "clips.json");
}

base::Result<records::ClipTreeV7, DocumentLoadError> read_clip_tree_v7(const BundleFileReader& reader)
{
    return read_record_file<records::ClipTreeV7>(reader, "clip_tree.json");
}

base::Result<std::map<wobrix::core::AssetId, records::AssetEntryV9>, DocumentLoadError>
read_asset_registry_v9(const BundleFileReader& reader)
{
    return read_record_file<std::map<wobrix::core::AssetId, records::AssetEntryV9>>(reader, "assets.json");
}

} // namespace corvane::document::storage
