#pragma once
// Why the settings file cannot be read, with the text the settings answer gives as the reason the settings
// are not saved. Plain values.

#include "base/src/result.h"
#include "corvane/src/document/storage/errors.h"

#include <cstdint>
#include <string>
#include <variant>

namespace backend::settings
{

// The highest settings version this program reads.
inline constexpr std::uint32_t settings_version = 1;

struct SettingsParseError
{
    struct UnsupportedVersion
    {
        std::uint32_t version = 0;
        friend bool operator==(const UnsupportedVersion&, const UnsupportedVersion&) = default;
    };
    // The JSON reader's error, whose message ends with " at line L column C" when the reader read text.
    struct Json
    {
        base::Error error;
        friend bool operator==(const Json&, const Json&) = default;
    };
    std::variant<UnsupportedVersion, Json> value;

    // "it is settings version 2, and this Vessik reads up to version 1; a newer Vessik wrote it", or the
    // reader's message.
    std::string message() const;

    friend bool operator==(const SettingsParseError&, const SettingsParseError&) = default;
};

struct SettingsError
{
    struct Read
    {
        std::string path;
        corvane::document::storage::IoFailure error;
        friend bool operator==(const Read&, const Read&) = default;
    };
    struct Parse
    {
        std::string path;
        SettingsParseError reason;
        friend bool operator==(const Parse&, const Parse&) = default;
    };
    std::variant<Read, Parse> value;

    // "Could not read `…`: <system text>", "Could not parse `…`: <parse text>".
    std::string message() const;

    friend bool operator==(const SettingsError&, const SettingsError&) = default;
};

void write_debug(corvane::document::DebugWriter& writer, const SettingsParseError& error);
void write_debug(corvane::document::DebugWriter& writer, const SettingsError& error);

} // namespace backend::settings
