// Reading, writing and changing the user's settings.

#include "backend/src/settings/settings.h"

#include "backend/src/app_data/app_data.h"
#include "base/src/json/io.h"
#include "base/src/json/union.h"
#include "base/src/log.h"
#include "corvane/src/document/storage/save.h"

#include <array>
#include <string_view>

namespace backend::settings
{

namespace
{
// Used for messages about loading and about writing the defaults; a failed write after a change is
// logged under root_target instead.
constexpr std::string_view settings_target = "vessik::settings";
constexpr std::string_view root_target = "vessik";

// Every member any value, none used: the files of releases before the format had a version.
struct AnyValue
{
};
// Matches a value of whatever JSON type by skipping it, so UnversionedFile is recognised by its
// member names alone and not by what they hold.
struct AnyValueCodec
{
    template <class Source> static base::Result<void> read(Source& source, AnyValue&)
    {
        return source.skip();
    }
    static void write(base::json::Writer& writer, const AnyValue&) { writer.null_value(); }
};
// It has no version member and its record refuses unknown fields, so a file that carries "version"
// never matches it. The skipped values are not kept.
struct UnversionedFile
{
    AnyValue default_authors;
    AnyValue default_project_template;
    std::optional<AnyValue> clip_core_default_colors;
};

struct FileVersion
{
    std::uint32_t version = 0;
};

// Used only for the text of the unknown-key error; which names are accepted is decided by
// clip_core_kind_from_json_name. A new kind therefore has to be added here as well, and to
// built_in_clip_colors, which also has seven entries.
constexpr std::array<std::string_view, 7> kind_names = {"audio", "stack", "sequence", "choice",
                                                        "loop",  "notes", "timeline"};
} // namespace

// The names stand in the order of the enumerators, empty to choice, so a change to one list has to
// be made in the other.
constexpr auto json_enum(std::type_identity<ProjectTemplate>)
{
    return base::json::plain_enum<ProjectTemplate>("empty", "sequence", "stack", "choice");
}

constexpr auto json_record(std::type_identity<OutputDevice>)
{
    using base::json::field;
    return base::json::deny_unknown_fields(base::json::record<OutputDevice>(
        "OutputDevice", field<&OutputDevice::id>("id"), field<&OutputDevice::name>("name")));
}

// Used for reading only: settings_text writes the same members by hand. As unknown fields are
// refused, a key added there but not here would make the program refuse its own file at the next
// start.
constexpr auto json_record(std::type_identity<SettingsFile>)
{
    using base::json::field;
    using base::json::OptionalCodec;
    return base::json::deny_unknown_fields(base::json::record<SettingsFile>(
        "SettingsFile", field<&SettingsFile::version>("version"),
        field<&SettingsFile::default_authors>("default_authors"),
        field<&SettingsFile::default_project_template>("default_project_template"),
        field<&SettingsFile::clip_core_default_colors>("clip_core_default_colors"),
        field<&SettingsFile::output_device>("output_device"),
        field<&SettingsFile::buffer_size, OptionalCodec<base::json::NonzeroU32>>("buffer_size")));
}

namespace
{
constexpr auto json_record(std::type_identity<UnversionedFile>)
{
    using base::json::field;
    return base::json::deny_unknown_fields(base::json::record<UnversionedFile>(
        "UnversionedFile", field<&UnversionedFile::default_authors, AnyValueCodec>("default_authors"),
        field<&UnversionedFile::default_project_template, AnyValueCodec>("default_project_template"),
        field<&UnversionedFile::clip_core_default_colors, base::json::OptionalCodec<AnyValueCodec>>(
            "clip_core_default_colors")));
}

// Unlike the other records this one does not deny unknown fields: the probe must get past the
// remaining members, including those of a later version, to reach the number.
constexpr auto json_record(std::type_identity<FileVersion>)
{
    using base::json::field;
    return base::json::record<FileVersion>("FileVersion", field<&FileVersion::version>("version"));
}
} // namespace

} // namespace backend::settings

// The colour map's keys are the kinds' names; any other name is refused like an unknown variant.
template <> struct base::json::KeyCodec<corvane::document::clip::core::ClipCoreKind>
{
    template <class Source>
    static base::Result<corvane::document::clip::core::ClipCoreKind> read(Source& source,
                                                                          std::string_view key)
    {
        if (auto kind = corvane::document::clip::core::clip_core_kind_from_json_name(key))
            return *kind;
        // The error is placed at the key, not at the colour after it, and is given the accepted
        // names.
        return base::fail(source.error_at_key(unknown_variant(key, backend::settings::kind_names)));
    }
    static void write(Writer& writer, corvane::document::clip::core::ClipCoreKind key)
    {
        writer.key(corvane::document::clip::core::json_name(key));
    }
};

namespace backend::settings
{

namespace storage = corvane::document::storage;

bool Settings::apply(const SettingsMutation& mutation)
{
    // One branch for each alternative. Every branch compares before it assigns, because the
    // returned flag decides whether PersistSettingsOnChange writes the file.
    if (const auto* authors = std::get_if<SettingsMutation::SetDefaultAuthors>(&mutation.value))
    {
        std::optional<std::vector<std::string>> next = authors->authors;
        // Normalised before the comparison, so an empty list sent while no authors are stored
        // counts as unchanged. With {"A"} stored, the same empty list clears the authors and
        // answers false.
        if (next && next->empty())
            next.reset();
        if (next == default_authors)
            return true;
        default_authors = std::move(next);
        return false;
    }
    if (const auto* device = std::get_if<SettingsMutation::SetOutputDevice>(&mutation.value))
    {
        if (device->device == output_device)
            return true;
        output_device = device->device;
        return false;
    }
    // The last alternative is taken without a test, so a new kind of mutation needs its own branch
    // above, or std::get throws std::bad_variant_access. None and 0 both become 0, the stored form
    // of "absent".
    const std::uint32_t next = std::get<SettingsMutation::SetBufferSize>(mutation.value).size.value_or(0);
    if (next == buffer_size)
        return true;
    buffer_size = next;
    return false;
}

std::uint8_t Settings::clip_core_default_color(ClipCoreKind kind) const
{
    if (auto found = clip_core_default_colors.find(kind); found != clip_core_default_colors.end())
        return found->second;
    // The enumerator's value is the index and is not range-checked, so the kinds must be numbered
    // 0 to 6 in the array's order. The kind with value 3, for example, gets colour 7 when the
    // user's map has no entry for it.
    return built_in_clip_colors[static_cast<std::size_t>(kind)];
}

// The version comes from the member's default, settings_version. Empty map and 0 turn into absent
// members here, and load_settings turns absent back into empty and 0, so both survive a round
// trip.
SettingsFile settings_to_file(const Settings& settings)
{
    SettingsFile file;
    file.default_authors = settings.default_authors;
    file.default_project_template = settings.default_project_template;
    if (!settings.clip_core_default_colors.empty())
        file.clip_core_default_colors = settings.clip_core_default_colors;
    file.output_device = settings.output_device;
    if (settings.buffer_size != 0)
        file.buffer_size = settings.buffer_size;
    return file;
}

// Members are written one by one in the order of SettingsFile, and an absent one leaves out its
// key altogether instead of writing null. A new setting needs a block here, a field in the
// SettingsFile record, and a line in both settings_to_file and load_settings.
std::string settings_text(const Settings& settings)
{
    const SettingsFile file = settings_to_file(settings);
    base::json::Writer writer(base::json::Writer::Layout::pretty);
    writer.begin_object();
    writer.key("version");
    writer.unsigned_integer(file.version);
    if (file.default_authors)
    {
        writer.key("default_authors");
        base::json::Codec<std::vector<std::string>>::write(writer, *file.default_authors);
    }
    if (file.default_project_template)
    {
        writer.key("default_project_template");
        base::json::Codec<ProjectTemplate>::write(writer, *file.default_project_template);
    }
    if (file.clip_core_default_colors)
    {
        writer.key("clip_core_default_colors");
        base::json::write_map_object(writer, *file.clip_core_default_colors);
    }
    if (file.output_device)
    {
        writer.key("output_device");
        base::json::Codec<OutputDevice>::write(writer, *file.output_device);
    }
    if (file.buffer_size)
    {
        writer.key("buffer_size");
        writer.unsigned_integer(*file.buffer_size);
    }
    writer.end_object();
    // Strings and integers only: nothing here can be refused.
    std::string text = *std::move(writer).finish();
    // Removes the single line feed the writer may leave at the end, so the text stops at the
    // closing brace.
    if (text.ends_with('\n'))
        text.pop_back();
    return text;
}

// Does not log a failure but returns it; both callers in this file turn it into a warning that
// names the path.
base::Result<void, storage::IoFailure>
save_settings(const Settings& settings, const std::filesystem::path& file, storage::SaveFiles& files)
{
    return app_data::write_private_file(files, file, settings_text(settings));
}

Settings write_default_settings(const std::filesystem::path& file, storage::SaveFiles& files)
{
    Settings settings;
    if (auto saved = save_settings(settings, file, files); !saved)
        base::log::warn(settings_target, "Could not write settings to `" + file.string() +
                                             "`: " + storage::io_failure_text(saved.error()));
    return settings;
}

// Checks the version first, then reads strictly, and tries the unversioned form only when one of
// these has failed. `files` serves just the writing of defaults; the reading itself does not go
// through it.
base::Result<Settings, SettingsError> load_settings(const std::filesystem::path& file,
                                                    storage::SaveFiles& files)
{
    auto bytes = app_data::read_file(file);
    if (!bytes)
    {
        // Only a missing file may be replaced by defaults. On any other read error the file may
        // still hold the user's settings, so the error is returned and nothing is written.
        if (bytes.error().io_kind == wobrix::io::format::IoErrorKind::not_found)
            return write_default_settings(file, files);
        return base::fail(SettingsError{SettingsError::Read{file.string(), std::move(bytes).error()}});
    }

    // Kept rather than returned at once, since the file may yet turn out to be an unversioned one,
    // for which the reason is dropped.
    std::optional<SettingsParseError> reason;
    // Probing before the strict read gives a later file the right reason: one with version 2 and
    // an extra member is reported as version 2, not as having an unknown field.
    auto probe = base::json::read_text<FileVersion>(*bytes);
    if (!probe)
        reason = SettingsParseError{SettingsParseError::Json{std::move(probe).error()}};
    else if (probe->version != settings_version)
        reason = SettingsParseError{SettingsParseError::UnsupportedVersion{probe->version}};
    else
    {
        auto read = base::json::read_text<SettingsFile>(*bytes);
        if (read)
        {
            Settings settings;
            settings.default_authors = std::move(read->default_authors);
            settings.default_project_template = read->default_project_template;
            if (read->clip_core_default_colors)
                settings.clip_core_default_colors = std::move(*read->clip_core_default_colors);
            settings.output_device = std::move(read->output_device);
            settings.buffer_size = read->buffer_size.value_or(0);
            return settings;
        }
        reason = SettingsParseError{SettingsParseError::Json{std::move(read).error()}};
    }

    // The old values are not carried over: the file is overwritten with defaults. Only the exact
    // set of old member names gets here, so other damaged files keep their bytes.
    if (base::json::read_text<UnversionedFile>(*bytes))
    {
        base::log::info(settings_target, "Replacing the unversioned settings at `" + file.string() + "`");
        return write_default_settings(file, files);
    }
    // The reason is always set at this point, because the one path that leaves it empty has
    // returned the settings above.
    return base::fail(SettingsError{SettingsError::Parse{file.string(), std::move(*reason)}});
}

bool mutate_settings_store(SettingsStore& store, const SettingsMutation& mutation)
{
    auto outcome =
        store.mutate([&](Settings& settings) -> base::Result<bool> { return settings.apply(mutation); });
    return *outcome;
}

// The whole value is written each time, so a change whose write failed reaches the disk with the
// next successful one. Until then it lives in memory, and the failure is only logged.
void PersistSettingsOnChange::operator()(const Settings& settings, bool unchanged) const
{
    if (!persist_ || unchanged)
        return;
    if (auto saved = save_settings(settings, file_, *files_); !saved)
        base::log::warn(root_target, "Could not write settings to `" + file_.string() +
                                         "`: " + storage::io_failure_text(saved.error()));
}

brenloc::store::Subscription persist_settings_on_change(SettingsStore& store, std::filesystem::path file,
                                                        bool persist, storage::SaveFiles& files)
{
    // The subscriber owns its copy of the path but keeps a bare pointer to `files`, which must
    // outlive the subscription.
    return store.subscribe(PersistSettingsOnChange(std::move(file), persist, files));
}

} // namespace backend::settings
