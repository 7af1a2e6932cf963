// Normalising bundle paths, their extensions and their file-system paths.

#include "corvane/src/document/asset/bundle_path.h"

#include "corvane/src/document/debug_text.h"

#include <array>
#include <vector>

namespace corvane::document::asset
{

// Reduces a path text to plain segments joined by "/", and derives file names, extensions and
// on-disk paths from that form. The constructor is private, so a path is built through from_text,
// and the other functions rely on what it ensures: at least one segment and no leading, trailing
// or doubled slash. Error texts and names come from tables indexed by BundlePathError's value, so
// their order must follow the enumeration.
std::string_view message(BundlePathError error) noexcept
{
    constexpr std::array<std::string_view, 3> texts = {
        "bundle path is empty",
        "bundle path must be relative (got leading separator or Windows drive-letter prefix)",
        "bundle path escapes the bundle root via `..`",
    };
    return texts[static_cast<std::size_t>(error)];
}

void write_debug(DebugWriter& writer, BundlePathError error)
{
    constexpr std::array<std::string_view, 3> names = {"Empty", "Absolute", "ParentTraversal"};
    writer.unit(names[static_cast<std::size_t>(error)]);
}

void write_debug(DebugWriter& writer, const BundlePath& path)
{
    writer.tuple("BundlePath").field(std::string_view(path.text())).finish();
}

namespace
{

bool is_ascii_letter(char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

base::Result<BundlePath, BundlePathError> BundlePath::from_text(std::string_view text)
{
    // Backslashes are replaced first, so that the checks and the split below deal with one
    // separator: "\kick.wav" is refused as absolute and "drums\kick.wav" has two segments.
    std::string slashed(text);
    for (char& c : slashed)
        if (c == '\\')
            c = '/';
    if ((!slashed.empty() && slashed[0] == '/') ||
        (slashed.size() >= 2 && is_ascii_letter(slashed[0]) && slashed[1] == ':'))
        return base::fail(BundlePathError::absolute);

    // The segments are views into slashed, which must stay unchanged until they are joined.
    std::vector<std::string_view> segments;
    std::string_view rest = slashed;
    // "drums/./old/../kick.wav" keeps "drums", skips ".", adds "old" and drops it again, and ends
    // as "drums/kick.wav". The last piece has no slash after it and is handled before the loop
    // ends.
    while (true)
    {
        std::size_t slash = rest.find('/');
        std::string_view piece = rest.substr(0, slash);
        if (piece == "..")
        {
            // Tested at each "..", so "a/../../b" is refused even though a segment follows.
            if (segments.empty())
                return base::fail(BundlePathError::parent_traversal);
            segments.pop_back();
        }
        else if (!piece.empty() && piece != ".")
            segments.push_back(piece);
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    // Reached by "" and also by "drums/..", which cancels itself out.
    if (segments.empty())
        return base::fail(BundlePathError::empty);

    std::string joined;
    for (std::string_view segment : segments)
    {
        if (!joined.empty())
            joined += '/';
        joined += segment;
    }
    return BundlePath(std::move(joined));
}

std::string_view BundlePath::file_name() const noexcept
{
    std::string_view view = text_;
    std::size_t slash = view.rfind('/');
    return slash == std::string_view::npos ? view : view.substr(slash + 1);
}

std::optional<std::string> BundlePath::file_extension() const
{
    // Only the last segment counts, so the dot in "v1.2/kick" gives no extension.
    std::string_view name = file_name();
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    std::string extension(name.substr(dot + 1));
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

std::filesystem::path bundle_path_to_file_path(const BundlePath& path, const std::filesystem::path& folder)
{
    std::filesystem::path joined = folder;
    std::string_view rest = path.text();
    while (true)
    {
        std::size_t slash = rest.find('/');
        // Appending to an empty path adds no separator, and one ending in a separator gets no second.
        joined /= rest.substr(0, slash);
        if (slash == std::string_view::npos)
            break;
        // The slash is dropped as well: a piece starting with "/" would be absolute on POSIX, and
        // appending it would replace the folder.
        rest.remove_prefix(slash + 1);
    }
    return joined;
}

} // namespace corvane::document::asset
