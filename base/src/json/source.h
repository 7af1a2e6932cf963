#pragma once
// What a codec reads from: the pull interface that the reader over a JSON text and the source over a value
// tree both implement, so that each codec is compiled once for both. A source lives for one read on one
// thread.

#include "base/src/json/number.h"
#include "base/src/result.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace base::json
{

// What the next value is, judged by its first character.
enum class Token : std::uint8_t
{
    null,
    boolean,
    number,
    string,
    array,
    object,
};

class Reader;
class ValueSource;

class Source
{
public:
    // Names the next value; fails where a text has none. Every read_* below expects peek() to have named its
    // kind.
    virtual Result<Token> peek() = 0;
    virtual Result<void> read_null() = 0;
    virtual Result<bool> read_boolean() = 0;
    virtual Result<Number> read_number() = 0;
    // Valid until the next string is read.
    virtual Result<std::string_view> read_string() = 0;

    virtual Result<void> begin_array() = 0;
    // True when one more element follows (the source then stands before it); false once the array ends.
    virtual Result<bool> next_element() = 0;
    // After the last field of a record in array form: the array must end there.
    virtual Result<void> end_record_array(std::size_t field_count) = 0;

    virtual Result<void> begin_object() = 0;
    // True with the key when one more member follows; false once the object ends.
    virtual Result<bool> next_key(std::string_view& key) = 0;

    // Reads one whole value of any kind and drops it.
    virtual Result<void> skip() = 0;

    // A refusal of what was just read, at the place reading stopped.
    virtual Error error_at(std::string_view message) const = 0;
    // A refusal of the value peek() just named, at its first character.
    virtual Error error_at_next(std::string_view message) const = 0;
    // A refusal of the key next_key() just gave.
    virtual Error error_at_key(std::string_view message) const = 0;
    // Adds this place to an error made without one (from buffered content).
    virtual Error locate(Error error) const = 0;

    // The few rules that differ between a text and a tree ask which one this is: exactly one is not null.
    virtual Reader* as_reader() noexcept = 0;
    virtual ValueSource* as_tree() noexcept = 0;

protected:
    Source() = default;
    Source(const Source&) = default;
    Source& operator=(const Source&) = default;
    ~Source() = default;
};

} // namespace base::json
