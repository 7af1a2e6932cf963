#pragma once
// The device clipboard: copied device steps as compact text naming the format that wrote it, and clipboard
// text read back into devices or refused with the reason. Plain functions; control thread. Clipboard text is
// outside input: every refusal is a ClipboardError, never a stop.

#include "base/src/result.h"
#include "corvane/src/document/clip/mixer/channel.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvane::document::storage::records
{
struct StoredDevice;
} // namespace corvane::document::storage::records

namespace corvane::document::storage::clipboard
{

struct ClipboardError
{
    // No "corvane" object holding a u32 "format": not ours.
    struct Foreign
    {
        friend bool operator==(const Foreign&, const Foreign&) = default;
    };
    struct OtherFormat
    {
        std::uint32_t format = 0;
        friend bool operator==(const OtherFormat&, const OtherFormat&) = default;
    };
    // Our format, but the content does not read; the JSON reader's error with its line and column.
    struct Malformed
    {
        base::Error error;
        friend bool operator==(const Malformed&, const Malformed&) = default;
    };
    struct NoDevices
    {
        friend bool operator==(const NoDevices&, const NoDevices&) = default;
    };

    std::variant<Foreign, OtherFormat, Malformed, NoDevices> value;

    // The text the user is shown when a paste is refused.
    std::string message() const;

    friend bool operator==(const ClipboardError&, const ClipboardError&) = default;
};

// "Foreign", "OtherFormat { format: 12 }", "Malformed(Error { message: \"…\" })", "NoDevices".
void write_debug(DebugWriter& writer, const ClipboardError& error);

// Compact text, no whitespace and no final line feed, of the devices in the given order. A non-finite
// parameter is written as null (such text is refused on paste) so copying never fails.
std::string write_devices(std::span<const clip::mixer::CopiedDevice> devices);

// The devices the text holds, in text order and tidied; or why it cannot be pasted.
base::Result<std::vector<clip::mixer::CopiedDevice>, ClipboardError> read_devices(std::string_view text);

// Names and labels trimmed of Unicode whitespace (absent when nothing is left) and devices brought into their
// parameters' ranges.
std::vector<clip::mixer::CopiedDevice> tidy_clipboard_devices(std::vector<records::StoredDevice> stored);

namespace detail
{
// The writer's text; a refusal cannot happen with null for non-finite numbers, so it stops the program.
std::string written_or_stop(base::Result<std::string> written);
} // namespace detail

} // namespace corvane::document::storage::clipboard
