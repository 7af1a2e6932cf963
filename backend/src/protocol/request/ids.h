#pragma once
// How requests read the identifiers they carry: UUID text in any of its four forms, refusing an id whose
// last eight bytes are all zero, since the engine keys a clip's state and an instance's voices by those
// bytes and stops on zero. Stored projects read ids through storage's codec, which this leaves unchanged.
// Any thread; no state.

#include "base/src/json/codec.h"

#include <string_view>
#include <vector>

namespace backend::protocol::request
{

inline constexpr std::string_view expect_keyed_uuid = "a UUID whose low 64 bits are not all zero";

// The named codec of every identifier field of a request (field<&R::clip, RequestId>("clip")): any type
// holding its base::Uuid as `uuid` (the document's ids and AssetId). Writing takes every id as it is.
struct RequestId
{
    template <class Source, class Id> static base::Result<void> read(Source& source, Id& out)
    {
        namespace json = base::json;
        BASE_JSON_TRY(json::expect_token(source, json::Token::string, json::text::expect_uuid));
        auto text = source.read_string();
        if (!text)
            return base::fail(std::move(text).error());
        auto id = json::parse_uuid(*text);
        if (!id)
            return base::fail(source.error_at(id.error().message));
        if (id->big_endian_words()[1] == 0)
            return base::fail(
                source.error_at(json::invalid_value(json::describe_string(*text), expect_keyed_uuid)));
        out.uuid = *id;
        return {};
    }

    template <class Id> static void write(base::json::Writer& writer, const Id& id) { writer.uuid(id.uuid); }
};

// A list of identifiers, each read as RequestId reads one; the first refused element ends the read.
struct RequestIdList
{
    template <class Source, class Id> static base::Result<void> read(Source& source, std::vector<Id>& out)
    {
        namespace json = base::json;
        BASE_JSON_TRY(json::expect_token(source, json::Token::array, json::text::expect_sequence));
        BASE_JSON_TRY(source.begin_array());
        out.clear();
        for (;;)
        {
            auto more = source.next_element();
            if (!more)
                return base::fail(std::move(more).error());
            if (!*more)
                return {};
            BASE_JSON_TRY(RequestId::read(source, out.emplace_back()));
        }
    }

    template <class Id> static void write(base::json::Writer& writer, const std::vector<Id>& ids)
    {
        writer.begin_array();
        for (const Id& id : ids)
            RequestId::write(writer, id);
        writer.end_array();
    }
};

} // namespace backend::protocol::request
