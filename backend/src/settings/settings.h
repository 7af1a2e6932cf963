#pragma once
// The user's settings: one value held in the Settings store, kept in settings.json in the per-user
// configuration folder. Loading never loses a file it cannot read: the value then lives in memory for the
// run and the file keeps its bytes. The state thread; plain values.

#include "backend/src/settings/settings_error.h"
#include "base/src/result.h"
#include "brenloc/src/store/store.h"
#include "corvane/src/document/clip/core/clip_core_kind.h"
#include "corvane/src/document/storage/save_files.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace backend::settings
{

using corvane::document::clip::core::ClipCoreKind;

// What a new project starts with.
enum class ProjectTemplate : std::uint8_t
{
    empty,
    sequence,
    stack,
    choice,
};

// The output device the user chose: the same device only when both members are equal.
struct OutputDevice
{
    std::string id;
    std::string name;
    friend bool operator==(const OutputDevice&, const OutputDevice&) = default;
};

// The front end's changes of the settings, one field each.
struct SettingsMutation
{
    struct SetDefaultAuthors
    {
        std::optional<std::vector<std::string>> authors;
        friend bool operator==(const SetDefaultAuthors&, const SetDefaultAuthors&) = default;
    };
    struct SetOutputDevice
    {
        std::optional<OutputDevice> device;
        friend bool operator==(const SetOutputDevice&, const SetOutputDevice&) = default;
    };
    struct SetBufferSize
    {
        // None or 0: absent.
        std::optional<std::uint32_t> size;
        friend bool operator==(const SetBufferSize&, const SetBufferSize&) = default;
    };
    std::variant<SetDefaultAuthors, SetOutputDevice, SetBufferSize> value;
    friend bool operator==(const SettingsMutation&, const SettingsMutation&) = default;
};

// The palette index a new clip of each kind gets when the user's map has no entry, in kind order.
inline constexpr std::array<std::uint8_t, 7> built_in_clip_colors = {12, 4, 0, 7, 14, 9, 2};

struct Settings
{
    std::optional<std::vector<std::string>> default_authors;
    std::optional<ProjectTemplate> default_project_template;
    // Ordered by kind, the order the file is written in.
    std::map<ClipCoreKind, std::uint8_t> clip_core_default_colors;
    std::optional<OutputDevice> output_device;
    // 0: absent.
    std::uint32_t buffer_size = 0;

    // Applies one change; answers true ("unchanged") when the value is as it was. An empty author list is
    // stored as absent.
    bool apply(const SettingsMutation& mutation);
    // The user's colour for the kind, else the built-in one.
    std::uint8_t clip_core_default_color(ClipCoreKind kind) const;

    friend bool operator==(const Settings&, const Settings&) = default;
};

// The file's record, members in file order; absent members are left out when written.
struct SettingsFile
{
    std::uint32_t version = settings_version;
    std::optional<std::vector<std::string>> default_authors;
    std::optional<ProjectTemplate> default_project_template;
    std::optional<std::map<ClipCoreKind, std::uint8_t>> clip_core_default_colors;
    std::optional<OutputDevice> output_device;
    std::optional<std::uint32_t> buffer_size;
    friend bool operator==(const SettingsFile&, const SettingsFile&) = default;
};

// Version 1; the colour map absent when it has no entries, the buffer size when 0.
SettingsFile settings_to_file(const Settings& settings);

// The file's text: pretty JSON, no line feed after the closing brace.
std::string settings_text(const Settings& settings);

// Writes the file through a temporary file renamed over it (the folder made first).
base::Result<void, corvane::document::storage::IoFailure>
save_settings(const Settings& settings, const std::filesystem::path& file,
              corvane::document::storage::SaveFiles& files = corvane::document::storage::system_save_files());

// The default value, written to the file; a failed write is logged and the default returned anyway.
Settings write_default_settings(
    const std::filesystem::path& file,
    corvane::document::storage::SaveFiles& files = corvane::document::storage::system_save_files());

// The file's settings. A missing file, or one of the releases before the format had a version, is replaced
// by the defaults; any other file that cannot be read is left as it is and refused.
base::Result<Settings, SettingsError>
load_settings(const std::filesystem::path& file,
              corvane::document::storage::SaveFiles& files = corvane::document::storage::system_save_files());

using SettingsStore = brenloc::store::Store<Settings, bool>;

// Names the store in its refusals.
inline constexpr std::string_view settings_store_name = "vessik::settings::Settings";

// Runs Settings::apply in a write of the store and answers its "unchanged" flag; subscribers are told in
// either case.
bool mutate_settings_store(SettingsStore& store, const SettingsMutation& mutation);

// The store's subscriber that writes the file after every change; with `persist` false (the file could not
// be read at start) it writes nothing for the whole run.
class PersistSettingsOnChange
{
public:
    PersistSettingsOnChange(
        std::filesystem::path file, bool persist,
        corvane::document::storage::SaveFiles& files = corvane::document::storage::system_save_files())
        : file_(std::move(file)), persist_(persist), files_(&files)
    {
    }

    void operator()(const Settings& settings, bool unchanged) const;

private:
    std::filesystem::path file_;
    bool persist_;
    corvane::document::storage::SaveFiles* files_;
};

// The subscriber, subscribed to `store`.
[[nodiscard]] brenloc::store::Subscription persist_settings_on_change(
    SettingsStore& store, std::filesystem::path file, bool persist,
    corvane::document::storage::SaveFiles& files = corvane::document::storage::system_save_files());

} // namespace backend::settings
