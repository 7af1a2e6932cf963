// Writing copied devices as clipboard text and reading them back in two passes: the format first, so that a
// layout of another format never reaches this format's device reader, then the devices.

#include "corvane/src/document/storage/clipboard/clipboard.h"

#include "base/src/json/io.h"
#include "base/src/stop.h"
#include "corvane/src/document/debug_text.h"
#include "corvane/src/document/storage/clipboard/records.h"
#include "corvane/src/document/storage/current_format.h"
#include "corvane/src/document/storage/stored_device.h"
#include "corvane/src/document/whitespace.h"

namespace corvane::document::storage::clipboard
{

// Turns copied devices into clipboard text and back, and words the reasons for refusing a paste.
// Writing wraps the devices in an envelope that carries the current format number; reading parses
// the same text twice, as a probe for that number and then as the envelope, so each stage that can
// fail has its own `ClipboardError` alternative. Devices that were read pass through
// `tidy_clipboard_devices` before they are returned.
std::string ClipboardError::message() const
{
    // `std::visit` needs a call operator for every alternative, so one added to `ClipboardError`
    // without a text here does not compile. `write_debug` below has no such guard: its last branch
    // prints any further alternative as "NoDevices".
    struct Text
    {
        std::string operator()(const Foreign&) const { return "the clipboard holds no Corvane content"; }
        std::string operator()(const OtherFormat& e) const
        {
            return "the clipboard content was copied from a Vessik that stores documents in format " +
                   std::to_string(e.format) + ", not " + std::to_string(current_format_version);
        }
        std::string operator()(const Malformed& e) const
        {
            return "the clipboard content could not be read: " + e.error.message;
        }
        std::string operator()(const NoDevices&) const { return "the clipboard content lists no devices"; }
    };
    return std::visit(Text{}, value);
}

void write_debug(DebugWriter& writer, const ClipboardError& error)
{
    if (const auto* other = std::get_if<ClipboardError::OtherFormat>(&error.value))
        writer.record("OtherFormat").field("format", std::uint64_t{other->format}).finish();
    else if (const auto* malformed = std::get_if<ClipboardError::Malformed>(&error.value))
        writer.tuple("Malformed").field(malformed->error).finish();
    else
        writer.unit(std::holds_alternative<ClipboardError::Foreign>(error.value) ? "Foreign" : "NoDevices");
}

namespace detail
{
std::string written_or_stop(base::Result<std::string> written)
{
    if (!written)
        base::fatal_stop("clipboard content serializes");
    return std::move(written).value();
}
} // namespace detail

std::string write_devices(std::span<const clip::mixer::CopiedDevice> devices)
{
    // The nesting of the braces is that of the text: "corvane" holds "format" and "content", and
    // the content holds the devices. The format must be written here, as `read_devices` compares
    // it before it looks at anything else.
    Clipboard<Envelope> clipboard{
        Envelope{current_format_version, EnvelopeContent(clipboard_devices_to_stored(devices))}};
    return detail::written_or_stop(base::json::write_compact(clipboard));
}

base::Result<std::vector<clip::mixer::CopiedDevice>, ClipboardError> read_devices(std::string_view text)
{
    // The probe's own error is dropped: text that does not even say its format is not ours.
    auto probe = base::json::read_text<Clipboard<FormatProbe>>(text);
    if (!probe)
        return base::fail(ClipboardError{ClipboardError::Foreign{}});
    // Only an equal number goes on; older and newer formats are both refused, and nothing is
    // converted. The number found is kept for the message.
    if (probe->corvane.format != current_format_version)
        return base::fail(ClipboardError{ClipboardError::OtherFormat{probe->corvane.format}});
    auto envelope = base::json::read_text<Clipboard<Envelope>>(text);
    // The format has matched by now, so a failure here lies in the rest of the envelope, and the
    // JSON reader's error is kept to say where.
    if (!envelope)
        return base::fail(ClipboardError{ClipboardError::Malformed{std::move(envelope).error()}});
    // `EnvelopeContent` has a single alternative, so index 0 is the one held after a successful
    // read.
    auto& stored = std::get<0>(envelope->corvane.content);
    // An empty list is valid JSON for the envelope and needs its own test; without it a paste
    // would succeed and insert nothing.
    if (stored.empty())
        return base::fail(ClipboardError{ClipboardError::NoDevices{}});
    return tidy_clipboard_devices(std::move(stored));
}

std::vector<clip::mixer::CopiedDevice> tidy_clipboard_devices(std::vector<records::StoredDevice> stored)
{
    std::vector<clip::mixer::CopiedDevice> devices;
    devices.reserve(stored.size());
    // Gives one device per stored entry, in the same order. Only the name and the label are moved
    // from, so `device` and `bypassed` are still intact when they are read.
    for (records::StoredDevice& entry : stored)
        devices.push_back(clip::mixer::CopiedDevice{
            tidy_whitespace_opt(std::move(entry.name)), tidy_whitespace_opt(std::move(entry.label)),
            device_from_stored_clamped(entry.device), entry.bypassed});
    return devices;
}

} // namespace corvane::document::storage::clipboard
