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
    void key(std::string_view name);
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
    void before_value();
    void open(char bracket);
    void close(char bracket);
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
