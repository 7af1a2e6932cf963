#pragma once
// Relative paths of asset files, held normalised ("drums/kick.wav"), and their joining onto a folder on disk.
// An asset's path is relative to the project's "assets" folder, where the scans and the run side open it.
// Plain values, any thread.

#include "base/src/result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::document
{
class DebugWriter;
}

namespace corvane::document::asset
{

enum class BundlePathError : std::uint8_t
{
    empty,
    absolute,
    parent_traversal,
};

// "bundle path is empty", "bundle path must be relative (got leading separator or Windows drive-letter
// prefix)", "bundle path escapes the bundle root via `..`".
std::string_view message(BundlePathError error) noexcept;
void write_debug(DebugWriter& writer, BundlePathError error);

// One or more segments joined by single "/", none empty, "." or "..".
class BundlePath
{
public:
    // Backslashes read as "/"; empty and "." segments are skipped and ".." drops the segment before it. A
    // leading separator or a drive-letter prefix ("C:") is refused, so that stored projects stay portable.
    static base::Result<BundlePath, BundlePathError> from_text(std::string_view text);

    const std::string& text() const noexcept { return text_; }
    // The text after the last "/".
    std::string_view file_name() const noexcept;
    // The last segment's text after its last ".", in lower case; none without a "." or with one only at the
    // start (".wav"); empty for a name ending in ".".
    std::optional<std::string> file_extension() const;

    friend bool operator==(const BundlePath&, const BundlePath&) = default;

private:
    explicit BundlePath(std::string text) : text_(std::move(text)) {}

    std::string text_;
};

// "BundlePath(\"audio/kick.wav\")".
void write_debug(DebugWriter& writer, const BundlePath& path);

// The file-system path of `path` under `folder`, joined segment by segment with the system's separator; no
// separator is added after an empty folder or one that already ends in one.
std::filesystem::path bundle_path_to_file_path(const BundlePath& path, const std::filesystem::path& folder);

} // namespace corvane::document::asset
