#pragma once
// The JSON writer: compact (replies) or pretty with two-space indentation (stored files), straight into one
// growing text buffer. One writer per message, on one thread; it owns that buffer.

#include "base/src/result.h"
#include "base/src/uuid.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base::json
{

// Whether a string literal holds `text` unchanged: no byte below the blank, no quote, no backslash.
constexpr bool needs_no_escape(std::string_view text) noexcept
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x20 && c != '"' && c != '\\'; });
}

// A member name, judged once for escapes: a literal when the program is compiled, a record table's names
// with the table, any other name where it is made. A name that needs none is copied as it is.
class Key
{
public:
    // Implicit, so that every writer of a member takes a literal, a view or a string alike.
    template <std::size_t N>
    consteval Key(const char (&literal)[N]) noexcept : Key(std::string_view(literal, N - 1))
    {
    }
    constexpr Key(std::string_view name) noexcept : name_(name), plain_(needs_no_escape(name)) {}
    Key(const std::string& name) noexcept : Key(std::string_view(name)) {}

    constexpr std::string_view name() const noexcept { return name_; }
    constexpr bool plain() const noexcept { return plain_; }

private:
    std::string_view name_;
    bool plain_;
};

class Writer
{
public:
    enum class Layout : std::uint8_t
    {
        compact,
        pretty,
    };
    // Replies write a non-finite number as null; stored files refuse it, since a stored null would not
    // read back as a number.
    enum class NonFinite : std::uint8_t
    {
        write_null,
        refuse,
    };

    // `buffer`: a text returned by an earlier finish(), whose capacity is reused (its content is not kept).
    explicit Writer(Layout layout = Layout::compact, NonFinite non_finite = NonFinite::write_null,
                    std::string buffer = {})
        : out_(std::move(buffer)), layout_(layout), non_finite_(non_finite)
    {
        out_.resize(out_.capacity());
    }

    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }
    // The next value written is this member's.
    void key(Key name);
    void uuid_key(const Uuid& id);

    void null_value();
    void boolean(bool value);
    void unsigned_integer(std::uint64_t value);
    void signed_integer(std::int64_t value);
    void f32(float value);
    void f64(double value);
    void string(std::string_view value);
    void uuid(const Uuid& value);

    // Keeps the first refusal; finish() then returns it and the text is given up.
    void refuse(std::string message);
    bool failed() const noexcept { return error_.has_value(); }
    // The whole text (pretty: ended by one line feed), or the first refusal.
    Result<std::string> finish() &&;

private:
    // Inline: every value, member and bracket passes here.
    void before_value()
    {
        if (after_key_)
        {
            after_key_ = false;
            return;
        }
        if (has_members_.empty())
            return;
        if (has_members_.back())
            append(',');
        has_members_.back() = 1;
        if (layout_ == Layout::pretty)
            new_line();
    }
    void open(char bracket)
    {
        before_value();
        append(bracket);
        has_members_.push_back(0);
    }
    void close(char bracket)
    {
        const bool had_members = has_members_.back() != 0;
        has_members_.pop_back();
        if (had_members && layout_ == Layout::pretty)
            new_line();
        append(bracket);
    }
    void new_line();
    void append_escaped(std::string_view value);
    template <class F> void append_float_value(F value);
    // Room for `count` more bytes at the returned place; commit() then says how many were written.
    char* reserve(std::size_t count)
    {
        return out_.size() - used_ >= count ? out_.data() + used_ : grow(count);
    }
    char* grow(std::size_t count);
    void commit(char* end) noexcept { used_ = static_cast<std::size_t>(end - out_.data()); }
    void append(std::string_view text) { commit(std::copy(text.begin(), text.end(), reserve(text.size()))); }
    void append(char c) { *reserve(1) = c, ++used_; }

    // Sized ahead of need and cut to `used_` at the end, so that small pieces are plain stores and the text
    // is handed on without a copy.
    std::string out_;
    std::size_t used_ = 0;
    // Per open object or array: whether it has a member yet.
    std::vector<std::uint8_t> has_members_;
    bool after_key_ = false;
    Layout layout_;
    NonFinite non_finite_;
    std::optional<Error> error_;
};

} // namespace base::json
