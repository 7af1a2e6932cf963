// Compact and pretty JSON text: separators, indentation, string escapes and number texts. One thread per
// writer.

#include "base/src/json/writer.h"

#include "base/src/json/messages.h"
#include "base/src/json/number.h"

#include <array>
#include <charconv>
#include <cmath>

namespace base::json
{

namespace
{

// Bytes a string literal holds unchanged: everything from the blank up but the quote and the backslash.
constexpr std::array<bool, 256> unescaped_bytes = [] {
    std::array<bool, 256> table{};
    for (int c = 0x20; c < 0x100; ++c)
        table[c] = c != '"' && c != '\\';
    return table;
}();

} // namespace

void Writer::new_line()
{
    static constexpr std::string_view spaces = "                                                                ";
    out_.push_back('\n');
    std::size_t width = has_members_.size() * 2;
    while (width > 0)
    {
        std::size_t chunk = std::min(width, spaces.size());
        out_.append(spaces.substr(0, chunk));
        width -= chunk;
    }
}

void Writer::before_value()
{
    if (after_key_)
    {
        after_key_ = false;
        return;
    }
    if (has_members_.empty())
        return;
    if (has_members_.back())
        out_.push_back(',');
    has_members_.back() = true;
    if (layout_ == Layout::pretty)
        new_line();
}

void Writer::open(char bracket)
{
    before_value();
    out_.push_back(bracket);
    has_members_.push_back(false);
}

void Writer::close(char bracket)
{
    bool had_members = has_members_.back();
    has_members_.pop_back();
    if (had_members && layout_ == Layout::pretty)
        new_line();
    out_.push_back(bracket);
}

void Writer::key(std::string_view name)
{
    before_value();
    append_escaped(name);
    out_.append(layout_ == Layout::pretty ? ": " : ":");
    after_key_ = true;
}

void Writer::uuid_key(const Uuid& id)
{
    before_value();
    out_.push_back('"');
    id.append_to(out_);
    out_.append(layout_ == Layout::pretty ? "\": " : "\":");
    after_key_ = true;
}

void Writer::null_value()
{
    before_value();
    out_.append("null");
}

void Writer::boolean(bool value)
{
    before_value();
    out_.append(value ? "true" : "false");
}

void Writer::unsigned_integer(std::uint64_t value)
{
    before_value();
    char digits[20];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    out_.append(digits, result.ptr);
}

void Writer::signed_integer(std::int64_t value)
{
    before_value();
    char digits[21];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    out_.append(digits, result.ptr);
}

template <class F> void Writer::append_float_value(F value)
{
    before_value();
    if (!std::isfinite(value))
    {
        if (non_finite_ == NonFinite::refuse)
            refuse(std::string(text::not_finite));
        out_.append("null");
        return;
    }
    append_float(out_, value);
}

void Writer::f32(float value)
{
    append_float_value(value);
}

void Writer::f64(double value)
{
    append_float_value(value);
}

void Writer::string(std::string_view value)
{
    before_value();
    append_escaped(value);
}

void Writer::uuid(const Uuid& value)
{
    before_value();
    out_.push_back('"');
    value.append_to(out_);
    out_.push_back('"');
}

void Writer::append_escaped(std::string_view value)
{
    static constexpr char hex[] = "0123456789abcdef";
    out_.push_back('"');
    std::size_t run = 0;
    for (std::size_t i = 0; i < value.size(); ++i)
    {
        auto c = static_cast<unsigned char>(value[i]);
        if (unescaped_bytes[c])
            continue;
        out_.append(value.data() + run, i - run);
        run = i + 1;
        switch (c)
        {
        case '"': out_.append("\\\""); break;
        case '\\': out_.append("\\\\"); break;
        case '\b': out_.append("\\b"); break;
        case '\f': out_.append("\\f"); break;
        case '\n': out_.append("\\n"); break;
        case '\r': out_.append("\\r"); break;
        case '\t': out_.append("\\t"); break;
        default:
            out_.append("\\u00");
            out_.push_back(hex[c >> 4]);
            out_.push_back(hex[c & 0xf]);
        }
    }
    out_.append(value.data() + run, value.size() - run);
    out_.push_back('"');
}

void Writer::refuse(std::string message)
{
    if (!error_)
        error_ = Error{std::move(message)};
}

Result<std::string> Writer::finish() &&
{
    if (error_)
        return fail(std::move(*error_));
    if (layout_ == Layout::pretty)
        out_.push_back('\n');
    return std::move(out_);
}

} // namespace base::json
