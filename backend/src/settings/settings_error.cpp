// Texts and debug texts of the settings file errors.

#include "backend/src/settings/settings_error.h"

#include "corvane/src/document/debug_text.h"

namespace backend::settings
{

// An unsupported version gets a text of its own, while a JSON error passes on the reader's message
// unchanged. The variant has two alternatives, so the final std::get relies on the test before it.
std::string SettingsParseError::message() const
{
    if (const auto* unsupported = std::get_if<UnsupportedVersion>(&value))
        return "it is settings version " + std::to_string(unsupported->version) +
               ", and this Vessik reads up to version " + std::to_string(settings_version) +
               "; a newer Vessik wrote it";
    return std::get<Json>(value).error.message;
}

// Puts the path around the inner text. For a version 2 file at `s.json` the result begins "Could
// not parse `s.json`: it is settings version 2".
std::string SettingsError::message() const
{
    if (const auto* read = std::get_if<Read>(&value))
        return "Could not read `" + read->path +
               "`: " + corvane::document::storage::io_failure_text(read->error);
    const Parse& parse = std::get<Parse>(value);
    return "Could not parse `" + parse.path + "`: " + parse.reason.message();
}

void write_debug(corvane::document::DebugWriter& writer, const SettingsParseError& error)
{
    if (const auto* unsupported = std::get_if<SettingsParseError::UnsupportedVersion>(&error.value))
    {
        // The braces widen the 32-bit version to 64 bits and would reject a narrowing conversion
        // at compile time.
        writer.record("UnsupportedVersion").field("version", std::uint64_t{unsupported->version}).finish();
        return;
    }
    writer.record("Json").field("error", std::get<SettingsParseError::Json>(error.value).error).finish();
}

// Writes the nested error or reason as a structured field, not as its message() text, so the debug
// form keeps the variant's shape.
void write_debug(corvane::document::DebugWriter& writer, const SettingsError& error)
{
    if (const auto* read = std::get_if<SettingsError::Read>(&error.value))
    {
        writer.record("Read")
            .field("path", std::string_view(read->path))
            .field("error", read->error)
            .finish();
        return;
    }
    const auto& parse = std::get<SettingsError::Parse>(error.value);
    writer.record("Parse").field("path", std::string_view(parse.path)).field("reason", parse.reason).finish();
}

} // namespace backend::settings
