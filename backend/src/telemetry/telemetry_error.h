#pragma once
// Why the install identifier cannot be kept or the launch report was not taken; the log shows their texts.
// Plain values.

#include "corvane/src/document/storage/errors.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace backend::telemetry
{

struct InstallIdError
{
    struct Read
    {
        std::string path;
        corvane::document::storage::IoFailure error;
        friend bool operator==(const Read&, const Read&) = default;
    };
    struct Invalid
    {
        std::string path;
        friend bool operator==(const Invalid&, const Invalid&) = default;
    };
    struct Write
    {
        std::string path;
        corvane::document::storage::IoFailure error;
        friend bool operator==(const Write&, const Write&) = default;
    };
    std::variant<Read, Invalid, Write> value;

    // "could not read `…`: …", "`…` does not hold an install id", "could not write `…`: …".
    std::string message() const;

    friend bool operator==(const InstallIdError&, const InstallIdError&) = default;
};

struct LaunchReportError
{
    // The web client's own error text.
    struct Http
    {
        std::string error;
        friend bool operator==(const Http&, const Http&) = default;
    };
    struct Rejected
    {
        std::uint16_t status = 0;
        std::string body;
        friend bool operator==(const Rejected&, const Rejected&) = default;
    };
    std::variant<Http, Rejected> value;

    // The client's text, or "the server answered 503 Service Unavailable: <body>".
    std::string message() const;

    friend bool operator==(const LaunchReportError&, const LaunchReportError&) = default;
};

// "Not Found" for 404; "<unknown status code>" for a code without a registered phrase.
std::string_view reason_phrase(std::uint16_t status) noexcept;

void write_debug(corvane::document::DebugWriter& writer, const InstallIdError& error);
void write_debug(corvane::document::DebugWriter& writer, const LaunchReportError& error);

} // namespace backend::telemetry
