#pragma once
// The codec of a large stored record, declared here and compiled once in its family's source, so that the
// files that read or write it do not each expand its readers. Any thread; codecs keep no state.

#include "base/src/json/codec.h"

namespace corvane::document::storage::records
{

// Base of an explicit base::json::Codec<T>; its members are instantiated in the family's source with
// out_of_line_codec.h.
template <class T> struct OutOfLineCodec
{
    static base::Result<void> read(base::json::Source& source, T& out);
    static void write(base::json::Writer& writer, const T& value);
};

} // namespace corvane::document::storage::records
