#pragma once
// The codec of an older stored record that is only ever read, and only from a parsed value tree (the
// version-1 document): declared here and compiled once in its family's source, where its table is made
// without the writers that a full record table instantiates. Any thread; codecs keep no state.

#include "base/src/json/codec.h"

namespace corvane::document::storage::records
{

// Base of an explicit base::json::Codec<T>; its member is instantiated in the family's source with
// value_only_codec.h.
template <class T> struct ValueOnlyCodec
{
    static base::Result<void> read(base::json::Source& source, T& out);
};

} // namespace corvane::document::storage::records
