#pragma once
// The pull reader over one JSON text: tokens, strings decoded to UTF-8, numbers as written, the nesting
// limit and the generic syntax errors with line and column. One reader per text, on one thread at a time;
// it owns only its scratch buffers, the text stays the caller's.

#include "base/src/json/number.h"
#include "base/src/json/source.h"
#include "base/src/result.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace base::json
{

// Arrays and objects may nest 127 deep; the 128th bracket is refused, the outermost counting as 1.
inline constexpr int nesting_limit = 128;

class Reader final : public Source
{
public:
    explicit Reader(std::string_view text) noexcept : text_(text) {}

    // Skips whitespace and names the next value; fails at the end of the text or on a character that starts
    // no value. Every read_* below expects peek() to have named its kind.
    Result<Token> peek() override;
    Result<void> read_null() override;
    Result<bool> read_boolean() override;
    Result<Number> read_number() override;
    // Valid until the next string is read.
    Result<std::string_view> read_string() override;

    Result<void> begin_array() override;
    // True when one more element follows (the reader then stands before it); false once "]" is read.
    Result<bool> next_element() override;
    // After the last field of a record in array form: "]", else "trailing comma" or "trailing characters".
    Result<void> end_record_array(std::size_t field_count) override;

    Result<void> begin_object() override;
    // True with the key when one more member follows (its ":" is read); false once "}" is read.
    Result<bool> next_key(std::string_view& key) override;
    // After the one member of an externally tagged variant: "}", else "expected value".
    Result<void> end_single_member_object();

    // Reads one whole value of any kind and drops it; it must be well-formed.
    Result<void> skip() override;
    // Only whitespace may follow the value.
    Result<void> finish();

    // A refusal of what was just read, at the place reading stopped.
    Error error_at(std::string_view message) const override;
    // A refusal of the value peek() just named, at its first character.
    Error error_at_next(std::string_view message) const override;
    // A refusal of the key next_key() just gave, at its closing quote.
    Error error_at_key(std::string_view message) const override { return error_after(key_end_, message); }
    // Adds this place to an error made without one (from buffered content).
    Error locate(Error error) const override;

    Reader* as_reader() noexcept override { return this; }
    ValueSource* as_tree() noexcept override { return nullptr; }

private:
    Error error_after(std::size_t consumed, std::string_view message) const;
    bool skip_whitespace() noexcept;
    Result<void> read_literal(std::string_view rest);
    Result<std::string_view> scan_string(std::string& scratch);
    Result<void> read_escape(std::string& scratch);
    Result<unsigned> read_hex4();
    Result<void> enter();
    Result<void> expect_colon();

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t key_end_ = 0;
    int depth_ = 0;
    bool first_ = false;
    std::string key_scratch_;
    std::string value_scratch_;
};

} // namespace base::json
