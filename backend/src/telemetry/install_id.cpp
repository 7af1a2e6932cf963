// Reading the install identifier file, or making it on first use.

#include "backend/src/telemetry/install_id.h"

#include "backend/src/app_data/app_data.h"
#include "backend/src/telemetry/messages.h"
#include "base/src/json/utf8.h"
#include "base/src/json/uuid_text.h"
#include "corvane/src/document/storage/save.h"
#include "corvane/src/document/whitespace.h"

#include <string>
#include <utility>

namespace backend::telemetry
{

namespace storage = corvane::document::storage;

// The path built here goes to get_install_id, which keeps the identifier stable between launches:
// the first call that finds no file stores the one it makes, and later calls read it back.
// Failures return as an InstallIdError that names the file, so the caller can log them and carry
// on.
std::filesystem::path install_id_path(const std::filesystem::path& config_folder)
{
    return config_folder / "install_id";
}

base::Result<base::Uuid, InstallIdError> get_install_id(const std::filesystem::path& file,
                                                        storage::SaveFiles& files)
{
    auto bytes = app_data::read_file(file);
    if (!bytes)
    {
        // Only a missing file leads to a new identifier. Any other read error, such as a denied
        // permission, returns here, because writing then could replace an identifier that still
        // exists.
        if (bytes.error().io_kind != wobrix::io::format::IoErrorKind::not_found)
            return base::fail(InstallIdError{InstallIdError::Read{file.string(), std::move(bytes).error()}});
        const base::Uuid id = base::Uuid::new_v4();
        // The new identifier is returned only once it is stored; otherwise each launch would
        // present a different one.
        if (auto written = app_data::write_private_file(files, file, id.to_string()); !written)
            return base::fail(
                InstallIdError{InstallIdError::Write{file.string(), std::move(written).error()}});
        return id;
    }
    if (!base::json::is_valid_utf8(*bytes))
        return base::fail(InstallIdError{InstallIdError::Read{
            file.string(), storage::IoFailure::io(wobrix::io::format::IoErrorKind::other,
                                                  std::string(messages::install_id_not_utf8))}});
    // Trimming accepts a file that ends in a newline. An empty file passes the UTF-8 check but
    // ends as Invalid.
    auto id = base::json::parse_uuid(corvane::document::trimmed_whitespace(*bytes));
    if (!id)
        return base::fail(InstallIdError{InstallIdError::Invalid{file.string()}});
    return *id;
}

} // namespace backend::telemetry
