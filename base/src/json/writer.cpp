// Compact and pretty JSON text: separators, indentation, string escapes and number texts. One thread per
// writer.

#include "base/src/json/writer.h"

#include "base/src/json/messages.h"
#include "base/src/json/number.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace base::json
{

namespace
{

// Bytes a string literal holds unchanged: everything from the blank up but the quote and the backslash.
constexpr std::array<bool, 256> unescaped_bytes = []
{
    std::array<bool, 256> table{};
    // Bytes from 0x80 up count as unescaped, so multi-byte UTF-8 is copied through as it stands
    // and is not checked here.
    for (int c = 0x20; c < 0x100; ++c)
        table[c] = c != '"' && c != '\\';
    return table;
}();

constexpr char hex_digits[] = "0123456789abcdef";

// Each byte's two lowercase hex digits, so that a UUID is sixteen two-byte copies.
constexpr std::array<std::array<char, 2>, 256> hex_pairs = []
{
    std::array<std::array<char, 2>, 256> table{};
    for (std::size_t b = 0; b < 256; ++b)
        table[b] = {hex_digits[b >> 4], hex_digits[b & 0x0f]};
    return table;
}();

// The 8-4-4-4-12 form: 36 bytes.
char* write_uuid(char* out, const Uuid& id)
{
    const auto& bytes = id.bytes();
    // The lambda moves `out` itself forward, two characters a byte, so the hyphens between the
    // calls land right after each group; 4, 2, 2, 2 and 6 bytes give 8-4-4-4-12.
    const auto pairs = [&](std::size_t from, std::size_t to)
    {
        for (std::size_t i = from; i < to; ++i, out += 2)
            std::memcpy(out, hex_pairs[bytes[i]].data(), 2);
    };
    pairs(0, 4);
    *out++ = '-';
    pairs(4, 6);
    *out++ = '-';
    pairs(6, 8);
    *out++ = '-';
    pairs(8, 10);
    *out++ = '-';
    pairs(10, 16);
    return out;
}

} // namespace

char* Writer::grow(std::size_t count)
{
    // Doubling keeps regrowth rare, and the second term covers a single large piece: a full buffer
    // of 100 bytes asked for 10 more grows to 366, not 200. Resizing can move the text, so a place
    // got from an earlier reserve() is no longer valid.
    out_.resize(std::max(out_.size() * 2, used_ + count + 256));
    return out_.data() + used_;
}

void Writer::new_line()
{
    // The depth is the number of open brackets. close() pops its own level before it comes here,
    // which lines the closing bracket up with the line that opened it.
    std::size_t width = has_members_.size() * 2;
    char* out = reserve(width + 1);
    *out++ = '\n';
    std::memset(out, ' ', width);
    commit(out + width);
}

void Writer::key(Key name)
{
    before_value();
    if (name.plain())
    {
        const std::string_view text = name.name();
        // The 4 covers two quotes, the colon and the blank of the pretty layout; compact text
        // commits one byte less than it reserved.
        char* out = reserve(text.size() + 4);
        *out++ = '"';
        out = std::copy(text.begin(), text.end(), out);
        *out++ = '"';
        *out++ = ':';
        if (layout_ == Layout::pretty)
            *out++ = ' ';
        commit(out);
    }
    else
    {
        append_escaped(name.name());
        append(layout_ == Layout::pretty ? std::string_view(": ") : std::string_view(":"));
    }
    // Makes before_value() pass the member's value without a comma or a new line, as both were
    // already dealt with before the name.
    after_key_ = true;
}

void Writer::uuid_key(const Uuid& id)
{
    before_value();
    // 36 characters, two quotes, a colon and the pretty layout's blank make 40.
    char* out = reserve(40);
    *out++ = '"';
    out = write_uuid(out, id);
    *out++ = '"';
    *out++ = ':';
    if (layout_ == Layout::pretty)
        *out++ = ' ';
    commit(out);
    after_key_ = true;
}

void Writer::null_value()
{
    before_value();
    append("null");
}

void Writer::boolean(bool value)
{
    before_value();
    append(value ? std::string_view("true") : std::string_view("false"));
}

void Writer::unsigned_integer(std::uint64_t value)
{
    before_value();
    // The largest 64-bit value has 20 digits, so to_chars cannot run out of room and its error
    // code needs no look.
    char* out = reserve(20);
    commit(std::to_chars(out, out + 20, value).ptr);
}

void Writer::signed_integer(std::int64_t value)
{
    before_value();
    // The lowest value takes 20 characters with its sign, so 21 is enough.
    char* out = reserve(21);
    commit(std::to_chars(out, out + 21, value).ptr);
}

template <class F> void Writer::append_float_value(F value)
{
    before_value();
    // JSON has no text for infinity or NaN. Even when refused, null is written, so the calls that
    // follow still find the writer in a consistent state; the refusal comes out in finish().
    if (!std::isfinite(value))
    {
        if (non_finite_ == NonFinite::refuse)
            refuse(std::string(text::not_finite));
        append("null");
        return;
    }
    commit(write_float(reserve(float_text_capacity), value));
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
    char* out = reserve(38);
    *out++ = '"';
    out = write_uuid(out, value);
    *out++ = '"';
    commit(out);
}

void Writer::append_escaped(std::string_view value)
{
    append('"');
    // Start of the bytes not yet copied. Unescaped bytes are copied in whole runs: for a"b the
    // quote at 1 first appends "a", then its escape, and the rest from 2 is appended after the
    // loop.
    std::size_t run = 0;
    for (std::size_t i = 0; i < value.size(); ++i)
    {
        auto c = static_cast<unsigned char>(value[i]);
        if (unescaped_bytes[c])
            continue;
        append(value.substr(run, i - run));
        run = i + 1;
        switch (c)
        {
        case '"':
            append("\\\"");
            break;
        case '\\':
            append("\\\\");
            break;
        case '\b':
            append("\\b");
            break;
        case '\f':
            append("\\f");
            break;
        case '\n':
            append("\\n");
            break;
        case '\r':
            append("\\r");
            break;
        case '\t':
            append("\\t");
            break;
        default:
        {
            char* out = reserve(6);
            std::memcpy(out, "\\u00", 4);
            out[4] = hex_digits[c >> 4];
            out[5] = hex_digits[c & 0xf];
            commit(out + 6);
        }
        }
    }
    append(value.substr(run));
    append('"');
}

void Writer::refuse(std::string message)
{
    // Later refusals are dropped, so the caller learns of the first cause.
    if (!error_)
        error_ = Error{std::move(message)};
}

Result<std::string> Writer::finish() &&
{
    if (error_)
        return fail(std::move(*error_));
    if (layout_ == Layout::pretty)
        append('\n');
    // The buffer is usually longer than the text; what lies past `used_` is filler or left from an
    // earlier text and must not be handed on.
    out_.resize(used_);
    return std::move(out_);
}

} // namespace base::json
