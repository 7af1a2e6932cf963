/*
 * Translates between a page's JSON and the choosers: arguments become OpenOptions or SaveOptions,
 * and chosen paths become JSON text. The small readers share one convention: null keeps the
 * default already in the target, a wrong type returns false, and one false refuses the whole
 * request. Nothing is shared between calls.
 */
#include "bridge/src/services/file_dialogs.h"

#include "base/src/json/utf8.h"
#include "base/src/json/writer.h"

namespace bridge::services
{
namespace
{
namespace file_dialogs_local
{

using base::json::Value;

// Absent or null: none.
bool read_title(const Value& value, std::optional<std::string>& title)
{
    if (value.kind() == Value::Kind::null)
        return true;
    if (value.kind() != Value::Kind::string)
        return false;
    title = value.as_string();
    return true;
}

// Null leaves `flag` as the caller set it. There is no conversion: 0 or "true" is refused.
bool read_flag(const Value& value, bool& flag)
{
    if (value.kind() == Value::Kind::null)
        return true;
    if (value.kind() != Value::Kind::boolean)
        return false;
    flag = value.as_boolean();
    return true;
}

// Each entry needs both a name and an extensions list, though the list may be empty. Entries are
// appended as they are read, so after a false `filters` may hold the earlier ones; the callers
// then discard the options.
bool read_filters(const Value& value, std::vector<FileFilter>& filters)
{
    if (value.kind() == Value::Kind::null)
        return true;
    if (value.kind() != Value::Kind::array)
        return false;
    for (const Value& entry : value.as_array())
    {
        const Value& name = entry.member("name");
        const Value& extensions = entry.member("extensions");
        if (name.kind() != Value::Kind::string || extensions.kind() != Value::Kind::array)
            return false;
        FileFilter filter{name.as_string(), {}};
        for (const Value& extension : extensions.as_array())
        {
            if (extension.kind() != Value::Kind::string)
                return false;
            filter.extensions.push_back(extension.as_string());
        }
        filters.push_back(std::move(filter));
    }
    return true;
}

// Null counts as a request without options, which leaves every default in place.
bool is_object_or_null(const Value& value)
{
    return value.kind() == Value::Kind::object || value.kind() == Value::Kind::null;
}

} // namespace file_dialogs_local
} // namespace

base::Result<OpenOptions> read_open_options(const base::json::Value& args)
{
    using namespace file_dialogs_local;
    OpenOptions options;
    // The order matters: the kind of `args` is checked before any member is asked for. Members
    // with other names are ignored.
    if (!is_object_or_null(args) || !read_title(args.member("title"), options.title) ||
        !read_flag(args.member("directory"), options.directory) ||
        !read_flag(args.member("multiple"), options.multiple) ||
        !read_filters(args.member("filters"), options.filters))
        return base::fail_message(std::string(text::bad_open_options));
    return options;
}

base::Result<SaveOptions> read_save_options(const base::json::Value& args)
{
    using namespace file_dialogs_local;
    SaveOptions options;
    if (!is_object_or_null(args) || !read_title(args.member("title"), options.title) ||
        !read_filters(args.member("filters"), options.filters))
        return base::fail_message(std::string(text::bad_save_options));
    return options;
}

// Each ASCII letter becomes a two-letter set and digits stay as they are, so "mp3" gives
// "*.[mM][pP]3". A special character goes into a set of its own, so "a*" gives "*.[aA][*]". Bytes
// outside ASCII pass unchanged and match only as written.
std::string extension_pattern(std::string_view extension)
{
    std::string pattern = "*.";
    for (const char c : extension)
    {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter)
        {
            // Setting bit 0x20 lowers an ASCII letter: 'W' (0x57) becomes 'w' (0x77), and 'w'
            // stays. It holds for letters only, hence the test above.
            const char lower = static_cast<char>(c | 0x20);
            pattern += {'[', lower, static_cast<char>(lower - 'a' + 'A'), ']'};
        }
        else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\')
            pattern += {'[', c, ']'};
        else
            pattern += c;
    }
    return pattern;
}

// None becomes null, while an empty list becomes an empty array. One path that is not UTF-8 fails
// the whole answer, including the paths already written.
base::Result<std::string> chosen_paths_json(const std::optional<std::vector<std::string>>& paths)
{
    if (!paths)
        return std::string("null");
    base::json::Writer writer;
    writer.begin_array();
    for (const std::string& path : *paths)
    {
        if (!base::json::is_valid_utf8(path))
            return base::fail_message(std::string(text::path_not_text));
        writer.string(path);
    }
    writer.end_array();
    return std::move(writer).finish();
}

base::Result<std::string> chosen_path_json(const std::optional<std::string>& path)
{
    if (!path)
        return std::string("null");
    if (!base::json::is_valid_utf8(*path))
        return base::fail_message(std::string(text::path_not_text));
    base::json::Writer writer;
    writer.string(*path);
    return std::move(writer).finish();
}

} // namespace bridge::services
