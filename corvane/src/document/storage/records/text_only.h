#pragma once
// The codec of an older stored record that is only ever read, and only from a file's text: declared here and
// compiled once in its family's source, where its table is made without the writers that a full record table
// instantiates. Any thread; codecs keep no state.

#include "base/src/json/codec.h"

namespace corvane::document::storage::records
{

// Base of an explicit base::json::Codec<T>; its member is instantiated in the family's source with
// text_only_codec.h.
template <class T> struct TextOnlyCodec
{
    static base::Result<void> read(base::json::Source& source, T& out);
};

// A field codec that reads the whole value with the field type's own reader, compiled with that type.
template <auto deserialize> struct ReadBy
{
    template <class T> static base::Result<void> read(base::json::Source& source, T& out)
    {
        auto read = deserialize(source);
        if (!read)
            return base::fail(std::move(read).error());
        out = std::move(*read);
        return {};
    }
};

} // namespace corvane::document::storage::records
