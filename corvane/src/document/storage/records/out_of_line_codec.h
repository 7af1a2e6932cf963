#pragma once
// The members of OutOfLineCodec<T>: the codec T's table gives. Included only by the sources that instantiate
// them ("template struct OutOfLineCodec<T>;").

#include "base/src/json/union.h"
#include "corvane/src/document/storage/records/out_of_line.h"

namespace corvane::document::storage::records
{

namespace detail
{
template <class T, class Source> base::Result<void> read_by_table(Source& source, T& out)
{
    if constexpr (base::json::HasUnionTable<T>)
        return base::json::UnionCodec<T>::read(source, out);
    else
        return base::json::RecordCodec<T>::read(source, out);
}
} // namespace detail

template <class T> base::Result<void> OutOfLineCodec<T>::read(base::json::Source& source, T& out)
{
    return detail::read_by_table(source, out);
}

template <class T> void OutOfLineCodec<T>::write(base::json::Writer& writer, const T& value)
{
    if constexpr (base::json::HasUnionTable<T>)
        base::json::UnionCodec<T>::write(writer, value);
    else
        base::json::RecordCodec<T>::write(writer, value);
}

} // namespace corvane::document::storage::records
