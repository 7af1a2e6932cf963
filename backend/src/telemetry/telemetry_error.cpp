// Texts and debug texts of the install identifier and launch report errors, with the HTTP reason phrases.

#include "backend/src/telemetry/telemetry_error.h"

#include "corvane/src/document/debug_text.h"

#include <algorithm>
#include <array>
#include <utility>

namespace backend::telemetry
{

namespace
{

using corvane::document::storage::io_failure_text;

// The status codes registered with their standard reason phrases, ascending.
constexpr std::array<std::pair<std::uint16_t, std::string_view>, 61> reason_phrases = {{
    {100, "Continue"},
    {101, "Switching Protocols"},
    {102, "Processing"},
    {103, "Early Hints"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {207, "Multi-Status"},
    {208, "Already Reported"},
    {226, "IM Used"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Content Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Content"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {425, "Too Early"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
}};

} // namespace

// A linear scan over the table, so a code in a gap such as 306 falls through to the fallback text.
// What it returns views string literals and stays valid for the life of the program.
std::string_view reason_phrase(std::uint16_t status) noexcept
{
    auto found = std::find_if(reason_phrases.begin(), reason_phrases.end(),
                              [status](const auto& entry) { return entry.first == status; });
    return found == reason_phrases.end() ? std::string_view("<unknown status code>") : found->second;
}

// Tries the alternatives in turn and treats whatever is left as Write. A fourth alternative in the
// variant needs its own branch here and in write_debug below, since the closing std::get throws
// std::bad_variant_access for anything but Write.
std::string InstallIdError::message() const
{
    if (const auto* read = std::get_if<Read>(&value))
        return "could not read `" + read->path + "`: " + io_failure_text(read->error);
    if (const auto* invalid = std::get_if<Invalid>(&value))
        return "`" + invalid->path + "` does not hold an install id";
    // Read and Write share their shape, a path and an I/O failure. Only the verb tells the two
    // texts apart, so a log line shows which half of the file access went wrong.
    const Write& write = std::get<Write>(value);
    return "could not write `" + write.path + "`: " + io_failure_text(write.error);
}

// An Http error is passed on word for word, since the client has already phrased it. A Rejected
// one is put together from the status, its phrase and the body.
std::string LaunchReportError::message() const
{
    if (const auto* http = std::get_if<Http>(&value))
        return http->error;
    const Rejected& rejected = std::get<Rejected>(value);
    // Status 404 with the body "gone" gives "the server answered 404 Not Found: gone". A code the
    // table lacks, such as 299, keeps its number and reads "299 <unknown status code>". The body
    // goes in whole, line breaks included, and an empty one leaves the text ending in a colon and
    // a space.
    return "the server answered " + std::to_string(rejected.status) + " " +
           std::string(reason_phrase(rejected.status)) + ": " + rejected.body;
}

// Writes one record named after the alternative held. Unlike message(), it hands the I/O failure
// to the writer as a value, not as its text, so the error's own structure shows in the output.
void write_debug(corvane::document::DebugWriter& writer, const InstallIdError& error)
{
    if (const auto* read = std::get_if<InstallIdError::Read>(&error.value))
        writer.record("Read")
            .field("path", std::string_view(read->path))
            .field("error", read->error)
            .finish();
    else if (const auto* invalid = std::get_if<InstallIdError::Invalid>(&error.value))
        writer.record("Invalid").field("path", std::string_view(invalid->path)).finish();
    else
    {
        // Reached when neither Read nor Invalid matched, so the std::get relies on the variant
        // having just these three alternatives.
        const auto& write = std::get<InstallIdError::Write>(error.value);
        writer.record("Write")
            .field("path", std::string_view(write.path))
            .field("error", write.error)
            .finish();
    }
}

// The counterpart for the report error. It gives the bare status and body, without the reason
// phrase that message() adds.
void write_debug(corvane::document::DebugWriter& writer, const LaunchReportError& error)
{
    if (const auto* http = std::get_if<LaunchReportError::Http>(&error.value))
        writer.record("Http").field("error", std::string_view(http->error)).finish();
    else
    {
        const auto& rejected = std::get<LaunchReportError::Rejected>(error.value);
        // The 16-bit status is widened to the 64-bit unsigned type handed to the writer; the
        // braces would refuse a narrowing conversion at compile time.
        writer.record("Rejected")
            .field("status", std::uint64_t{rejected.status})
            .field("body", std::string_view(rejected.body))
            .finish();
    }
}

} // namespace backend::telemetry
