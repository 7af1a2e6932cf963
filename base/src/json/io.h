#pragma once
// Entry points: a whole JSON text read as one value of T, a value tree read as T (stored document or
// request), and T written compact or pretty. Any thread; each call owns its reader or writer.

#include "base/src/json/union.h"

namespace base::json
{

// One value, then only whitespace. Errors end with " at line L column C".
template <class T> Result<T> read_text(std::string_view text)
{
    Reader reader(text);
    T value{};
    BASE_JSON_TRY(Codec<T>::read(static_cast<Source&>(reader), value));
    BASE_JSON_TRY(reader.finish());
    return value;
}

// One value where the reader goes on past it (a member of a larger value), through codec C.
template <class T, class C = Codec<T>> Result<T> read_value(Source& source)
{
    T value{};
    BASE_JSON_TRY(C::read(source, value));
    return value;
}

// `flavour`: Flavour::document for document.json, Flavour::direct for the top of a request.
template <class T> Result<T> read_tree(const Value& tree, Flavour flavour)
{
    ValueSource source(tree, flavour);
    T value{};
    BASE_JSON_TRY(Codec<T>::read(static_cast<Source&>(source), value));
    return value;
}

template <class T> void write_value(Writer& writer, const T& value)
{
    Codec<T>::write(writer, value);
}

template <class T> Result<std::string> write_compact(const T& value)
{
    Writer writer(Writer::Layout::compact, Writer::NonFinite::write_null);
    Codec<T>::write(writer, value);
    return std::move(writer).finish();
}

// Stored files refuse a non-finite number unless asked otherwise.
template <class T>
Result<std::string> write_pretty(const T& value, Writer::NonFinite non_finite = Writer::NonFinite::refuse)
{
    Writer writer(Writer::Layout::pretty, non_finite);
    Codec<T>::write(writer, value);
    return std::move(writer).finish();
}

} // namespace base::json
