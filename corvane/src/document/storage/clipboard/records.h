#pragma once
// The records of the clipboard text: the top-level "corvane" object, read first as a probe of the format and
// then as the envelope of the copied devices. Plain values, any thread.

#include "base/src/json/union.h"
#include "corvane/src/document/storage/records/device.h"

#include <cstdint>
#include <variant>
#include <vector>

namespace corvane::document::storage::clipboard
{

// The first reading: the format alone, every other member skipped unread.
struct FormatProbe
{
    std::uint32_t format = 0;

    friend bool operator==(const FormatProbe&, const FormatProbe&) = default;
};
constexpr auto json_record(std::type_identity<FormatProbe>)
{
    return base::json::record<FormatProbe>("FormatProbe", base::json::field<&FormatProbe::format>("format"));
}

struct EnvelopeContent : std::variant<std::vector<records::StoredDevice>>
{
    using variant::variant;
};
constexpr auto json_union(std::type_identity<EnvelopeContent>)
{
    return base::json::external_union<EnvelopeContent>("EnvelopeContent", base::json::variant<0>("devices"));
}

struct Envelope
{
    std::uint32_t format = 0;
    EnvelopeContent content;

    friend bool operator==(const Envelope&, const Envelope&) = default;
};
constexpr auto json_record(std::type_identity<Envelope>)
{
    using base::json::field;
    return base::json::record<Envelope>("Envelope", field<&Envelope::format>("format"),
                                        field<&Envelope::content>("content"));
}

// `Body` is FormatProbe or Envelope.
template <class Body> struct Clipboard
{
    Body corvane;

    friend bool operator==(const Clipboard&, const Clipboard&) = default;
};
template <class Body> constexpr auto json_record(std::type_identity<Clipboard<Body>>)
{
    return base::json::record<Clipboard<Body>>("Clipboard",
                                               base::json::field<&Clipboard<Body>::corvane>("corvane"));
}

} // namespace corvane::document::storage::clipboard
