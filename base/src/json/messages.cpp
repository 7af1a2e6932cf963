// Composition of the JSON read errors and node descriptions. Any thread; no state.

#include "base/src/json/messages.h"

#include "base/src/json/number.h"

namespace base::json
{

namespace
{

// The head brings its own separator, which is why "invalid type: " ends in a colon and a space but
// "invalid length " in a space alone: a count of 3 gives "invalid length 3, expected a sequence".
std::string compose(std::string_view head, std::string_view found, std::string_view expected)
{
    std::string out;
    // ", expected " takes 11 characters, so 12 covers the joining words and the appends below need
    // no second allocation.
    out.reserve(head.size() + found.size() + expected.size() + 12);
    out.append(head).append(found).append(", expected ").append(expected);
    return out;
}

std::string quoted_name(std::string_view head, std::string_view key)
{
    std::string out(head);
    out.append("`").append(key).append("`");
    return out;
}

} // namespace

std::string invalid_type(std::string_view found, std::string_view expected)
{
    return compose("invalid type: ", found, expected);
}

std::string invalid_value(std::string_view found, std::string_view expected)
{
    return compose("invalid value: ", found, expected);
}

std::string invalid_length(std::size_t count, std::string_view expected)
{
    // The temporary from to_string lives until the full expression ends, so the view of it stays
    // valid while compose copies it.
    return compose("invalid length ", std::to_string(count), expected);
}

std::string missing_field(std::string_view key)
{
    return quoted_name("missing field ", key);
}

std::string duplicate_field(std::string_view key)
{
    return quoted_name("duplicate field ", key);
}

namespace
{
std::string unknown_name(std::string_view head, std::string_view met, std::span<const std::string_view> names)
{
    std::string out = quoted_name(head, met);
    out.append(", expected ");
    if (names.size() > 2)
        out.append("one of ");
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        // Two names read "`a` or `b`"; three read "one of `a`, `b`, `c`", with a comma before the
        // last as well.
        if (i > 0)
            out.append(names.size() == 2 ? " or " : ", ");
        out.append("`").append(names[i]).append("`");
    }
    return out;
}
} // namespace

std::string unknown_variant(std::string_view met, std::span<const std::string_view> names)
{
    return unknown_name("unknown variant ", met, names);
}

std::string unknown_field(std::string_view met, std::span<const std::string_view> names)
{
    return unknown_name("unknown field ", met, names);
}

std::string describe_boolean(bool value)
{
    return value ? "boolean `true`" : "boolean `false`";
}

std::string describe_unsigned(std::uint64_t value)
{
    return "integer `" + std::to_string(value) + "`";
}

std::string describe_negative(std::int64_t value)
{
    return "integer `" + std::to_string(value) + "`";
}

std::string describe_float(double value)
{
    std::string out = "floating point `";
    // Never gives an exponent: 1e-7 becomes "0.0000001", and a whole value keeps ".0", which tells
    // it from an integer in the message.
    append_positional_float(out, value);
    out.push_back('`');
    return out;
}

std::string describe_string(std::string_view value)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "string \"";
    for (char c : value)
    {
        // Plain char may be signed; without the cast, UTF-8 bytes from 0x80 up could compare below
        // 0x20 and be escaped instead of copied through.
        auto byte = static_cast<unsigned char>(c);
        switch (c)
        {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        case '\0':
            out.append("\\0");
            break;
        default:
            if (byte < 0x20 || byte == 0x7f)
            {
                out.append("\\u{");
                if (byte >= 0x10)
                    out.push_back(hex[byte >> 4]);
                out.push_back(hex[byte & 0xf]);
                out.push_back('}');
            }
            else
                out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

std::string count_text(std::string_view subject, std::size_t count)
{
    std::string out(subject);
    // Only a count of exactly 1 is singular; zero reads "0 elements".
    out.append(" with ").append(std::to_string(count)).append(count == 1 ? " element" : " elements");
    return out;
}

std::string sequence_count_text(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " element in sequence" : " elements in sequence");
}

std::string variant_index_text(std::size_t variant_count)
{
    return "variant index 0 <= i < " + std::to_string(variant_count);
}

// Underscores are dropped and only mark a word start, so a leading, trailing or doubled one leaves
// no trace.
std::string model_name(std::string_view wire_name)
{
    std::string out;
    bool word_start = true;
    for (char c : wire_name)
    {
        if (c == '_')
        {
            word_start = true;
            continue;
        }
        // Only ASCII small letters are raised, whatever the locale; other bytes are kept.
        out.push_back(word_start && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
        // Any character uses up the word start, even a digit: "2d_mix" gives "2dMix".
        word_start = false;
    }
    return out;
}

} // namespace base::json
