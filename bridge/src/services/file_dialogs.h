#pragma once
// The open and save choosers a page asks for: their options as the page sends them, the answers as it reads
// them, and the chooser itself behind a small interface (the system's in file_chooser_gtk.cpp). Reading and
// writing: any thread; choosing: main thread.

#include "base/src/json/value.h"
#include "base/src/result.h"
#include "bridge/src/platform/app.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bridge::services
{

namespace text
{
inline constexpr std::string_view bad_open_options =
    "an open dialog takes a \"title\" text or null, \"directory\" and \"multiple\" as true or false, and "
    "\"filters\": a list of {\"name\": text, \"extensions\": list of texts}";
inline constexpr std::string_view bad_save_options =
    "a save dialog takes a \"title\" text or null and \"filters\": a list of {\"name\": text, "
    "\"extensions\": "
    "list of texts}";
inline constexpr std::string_view path_not_text =
    "the chosen path is not UTF-8 text, which the page cannot hold";
} // namespace text

struct FileFilter
{
    std::string name;
    // Without the dot.
    std::vector<std::string> extensions;

    friend bool operator==(const FileFilter&, const FileFilter&) = default;
};

struct OpenOptions
{
    std::optional<std::string> title;
    // A folder instead of files; the filters do not apply.
    bool directory = false;
    bool multiple = false;
    std::vector<FileFilter> filters;

    friend bool operator==(const OpenOptions&, const OpenOptions&) = default;
};

struct SaveOptions
{
    std::optional<std::string> title;
    std::vector<FileFilter> filters;

    friend bool operator==(const SaveOptions&, const SaveOptions&) = default;
};

// The page's arguments; absent members take their defaults.
[[nodiscard]] base::Result<OpenOptions> read_open_options(const base::json::Value& args);
[[nodiscard]] base::Result<SaveOptions> read_save_options(const base::json::Value& args);

// The chooser's pattern for files with the extension, in any letter case and with the pattern's own
// characters taken literally: "wav" gives "*.[wW][aA][vV]".
std::string extension_pattern(std::string_view extension);

// The answers as JSON: a list of paths or null, a path or null. A path that is not UTF-8 is refused: the
// page would receive a different one.
[[nodiscard]] base::Result<std::string>
chosen_paths_json(const std::optional<std::vector<std::string>>& paths);
[[nodiscard]] base::Result<std::string> chosen_path_json(const std::optional<std::string>& path);

using ChosenPaths = std::optional<std::vector<std::string>>;
using ChosenPath = std::optional<std::string>;

class FileChooser
{
public:
    virtual ~FileChooser() = default;
    // Shows the chooser over `parent` (none: on its own) and returns at once; `done` receives the chosen
    // paths (one unless `multiple`) or none when the user cancelled. Main thread.
    virtual void open(const platform::Window* parent, const OpenOptions& options,
                      std::function<void(ChosenPaths)> done) = 0;
    virtual void save(const platform::Window* parent, const SaveOptions& options,
                      std::function<void(ChosenPath)> done) = 0;
};

// The system's chooser (GtkFileChooserNative: the desktop portal's where there is one).
std::shared_ptr<FileChooser> make_system_file_chooser();

} // namespace bridge::services
