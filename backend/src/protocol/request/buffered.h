#pragma once
// Reading one value of buffered content (the tree a tagged union copied its members into), where a tag may
// also be a variant index. Any thread; no state.

#include "base/src/json/io.h"

namespace backend::protocol::request
{

// Starts from `start`, which a type without an empty value (a source, a scalar value) must give.
template <class T> base::Result<T> read_buffered(const base::json::Value& content, T start)
{
    base::json::ValueSource source(content, base::json::Flavour::buffered);
    BASE_JSON_TRY(base::json::Codec<T>::read(static_cast<base::json::Source&>(source), start));
    return start;
}

template <class T> base::Result<T> read_buffered(const base::json::Value& content)
{
    return read_buffered(content, T{});
}

} // namespace backend::protocol::request
