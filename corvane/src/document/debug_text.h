#pragma once
// The debug texts of document values, as logs and the messages of broken expectations show them: records
// ("Name { field: value, … }"), tuples ("Name(value)") and bare names, on one line or, in the multi-line
// form, one field a line, indented four spaces and ended by a comma. Control thread; allocates.

#include "base/src/result.h"
#include "tarnel/src/data_type/data_type.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::document
{

class DebugWriter
{
public:
    DebugWriter(std::string& out, bool multi_line) noexcept : out_(out), multi_line_(multi_line) {}

    bool multi_line() const noexcept { return multi_line_; }
    std::string& out() noexcept { return out_; }

    // A value without fields: its name alone.
    void unit(std::string_view name) { out_ += name; }
    // Appends `text` unchanged.
    void raw(std::string_view text) { out_ += text; }

    class Record;
    class Tuple;
    Record record(std::string_view name);
    Tuple tuple(std::string_view name);

private:
    friend class Record;
    friend class Tuple;

    // Renders one field's value with the writer's own mode, so that nested values indent with it.
    template <class T> std::string render(const T& value) const
    {
        std::string text;
        DebugWriter inner(text, multi_line_);
        write_debug(inner, value);
        return text;
    }
    // Opens the field list with `opening` before the first field; in the multi-line form a field takes its
    // own line and the lines of a nested value are indented with it.
    void append_field(std::string_view opening, std::string_view label, std::string_view value, bool first);

    std::string& out_;
    bool multi_line_;
};

class DebugWriter::Record
{
public:
    template <class T> Record& field(std::string_view name, const T& value)
    {
        writer_.append_field(" {", name, writer_.render(value), first_);
        first_ = false;
        return *this;
    }
    void finish();

private:
    friend class DebugWriter;
    explicit Record(DebugWriter& writer) noexcept : writer_(writer) {}

    DebugWriter& writer_;
    bool first_ = true;
};

class DebugWriter::Tuple
{
public:
    template <class T> Tuple& field(const T& value)
    {
        writer_.append_field("(", {}, writer_.render(value), first_);
        first_ = false;
        return *this;
    }
    void finish();

private:
    friend class DebugWriter;
    explicit Tuple(DebugWriter& writer) noexcept : writer_(writer) {}

    DebugWriter& writer_;
    bool first_ = true;
};

// A text written as it is, without quotes (the hyphenated text of a UUID).
struct RawText
{
    std::string_view text;
};
void write_debug(DebugWriter& writer, RawText text);

// The debug texts of plain values: "true"/"false", decimal integers, a decimal in the shortest text that
// reads back (".0" on whole values), a text quoted and escaped as a string literal.
void write_debug(DebugWriter& writer, bool value);
void write_debug(DebugWriter& writer, std::int32_t value);
void write_debug(DebugWriter& writer, std::int64_t value);
void write_debug(DebugWriter& writer, std::uint64_t value);
void write_debug(DebugWriter& writer, float value);
void write_debug(DebugWriter& writer, double value);
void write_debug(DebugWriter& writer, std::string_view text);

// Tarnel's element and value types as Tarnel writes them: "F32", "Vector(F32, 2)".
void write_debug(DebugWriter& writer, tarnel::data_type::PrimitiveType type);
void write_debug(DebugWriter& writer, const tarnel::data_type::DataType& type);
// The JSON reader's error: "Error { message: \"…\" }", its position inside the message.
void write_debug(DebugWriter& writer, const base::Error& error);

// `text` between double quotes, with quotes, backslashes and control characters escaped; other characters,
// non-ASCII ones included, as they are.
void append_quoted(std::string& out, std::string_view text);

template <class T> std::string debug_text(const T& value)
{
    std::string text;
    DebugWriter writer(text, false);
    write_debug(writer, value);
    return text;
}

template <class T> std::string debug_text_multi_line(const T& value)
{
    std::string text;
    DebugWriter writer(text, true);
    write_debug(writer, value);
    return text;
}

} // namespace corvane::document
