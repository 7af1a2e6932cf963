// The debug text shapes and the debug texts of plain values.

#include "corvane/src/document/debug_text.h"

#include "tarnel/src/data_type/float_text.h"

#include <cstdio>

namespace corvane::document
{

// Builds debug text by appending to one output string, on a single line or spread over several.
// record() and tuple() write the name and return an object tied to this writer; append_field()
// adds the fields, and finish() must come last to close the bracket. The write_debug overloads
// give plain values their text, partly through Tarnel's own formatting.
DebugWriter::Record DebugWriter::record(std::string_view name)
{
    out_ += name;
    return Record(*this);
}

DebugWriter::Tuple DebugWriter::tuple(std::string_view name)
{
    out_ += name;
    return Tuple(*this);
}

void DebugWriter::append_field(std::string_view opening, std::string_view label, std::string_view value,
                               bool first)
{
    if (multi_line_)
    {
        // The opening bracket comes with the first field, so a name without fields gets none, and
        // finish() then adds no closing one.
        if (first)
            out_ += opening;
        out_ += "\n    ";
    }
    else
    {
        // On one line a record grows as "Name { a: 1, b: 2 }" and a tuple as "Name(1, 2)".
        out_ += first ? opening : std::string_view(",");
        // A record's fields stand apart from its braces; a tuple's hug its parentheses.
        if (!first || opening == " {")
            out_ += ' ';
    }
    if (!label.empty())
    {
        out_ += label;
        out_ += ": ";
    }
    for (char c : value)
    {
        out_ += c;
        // A nested value arrives already laid out, so indenting after each of its line breaks
        // shifts it one level deeper.
        if (c == '\n' && multi_line_)
            out_ += "    ";
    }
    if (multi_line_)
        out_ += ',';
}

void DebugWriter::Record::finish()
{
    // A record without fields prints as its name alone.
    if (first_)
        return;
    writer_.out_ += writer_.multi_line_ ? "\n}" : " }";
}

void DebugWriter::Tuple::finish()
{
    if (first_)
        return;
    writer_.out_ += writer_.multi_line_ ? "\n)" : ")";
}

void write_debug(DebugWriter& writer, RawText text)
{
    writer.raw(text.text);
}

void write_debug(DebugWriter& writer, bool value)
{
    writer.raw(value ? "true" : "false");
}

void write_debug(DebugWriter& writer, std::int32_t value)
{
    writer.raw(std::to_string(value));
}

void write_debug(DebugWriter& writer, std::int64_t value)
{
    writer.raw(std::to_string(value));
}

void write_debug(DebugWriter& writer, std::uint64_t value)
{
    writer.raw(std::to_string(value));
}

void write_debug(DebugWriter& writer, float value)
{
    writer.raw(tarnel::data_type::float_text(value).view());
}

void write_debug(DebugWriter& writer, double value)
{
    writer.raw(tarnel::data_type::float_text(value).view());
}

void write_debug(DebugWriter& writer, std::string_view text)
{
    append_quoted(writer.out(), text);
}

void write_debug(DebugWriter& writer, tarnel::data_type::PrimitiveType type)
{
    writer.unit(tarnel::data_type::debug_text(type));
}

void write_debug(DebugWriter& writer, const tarnel::data_type::DataType& type)
{
    // The ready Tarnel text serves the single-line form; the multi-line form is built field by
    // field so that it can break over lines.
    if (!writer.multi_line())
        writer.raw(tarnel::data_type::debug_text(type).view());
    else if (type.is_vector())
        writer.tuple("Vector").field(type.element()).field(std::uint64_t{type.lanes()}).finish();
    else
        writer.tuple("Primitive").field(type.element()).finish();
}

void write_debug(DebugWriter& writer, const base::Error& error)
{
    writer.record("Error").field("message", std::string_view(error.message)).finish();
}

void append_quoted(std::string& out, std::string_view text)
{
    out += '"';
    for (char c : text)
    {
        switch (c)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            // The unsigned cast keeps bytes from 0x80 up out of this branch where char is signed,
            // so UTF-8 text passes through unchanged.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(c));
                out += escaped;
            }
            else
                out += c;
        }
    }
    out += '"';
}

} // namespace corvane::document
