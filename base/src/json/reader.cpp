// The pull reader: syntax, escapes, UTF-8 checks and error positions. One thread per reader.

#include "base/src/json/reader.h"

#include "base/src/json/messages.h"
#include "base/src/json/try.h"
#include "base/src/json/utf8.h"

#include <algorithm>
#include <array>

namespace base::json
{

namespace
{

// Characters a string holds as they are: printable ASCII but the quote and the backslash.
constexpr std::array<bool, 256> plain_string_bytes = []
{
    std::array<bool, 256> table{};
    // The table stops below 0x80, so bytes of multi-byte sequences are not plain and scan_string()
    // passes them to the UTF-8 check. Entries below 0x20 stay false too, which is how control
    // characters end the fast loop.
    for (int c = 0x20; c < 0x80; ++c)
        table[c] = c != '"' && c != '\\';
    return table;
}();

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Picks the shortest form by range and puts six bits in each continuation byte: U+20AC takes the
// three-byte branch and gives e2 82 ac. Surrogates are not checked here; read_escape() has refused
// or joined them before it calls.
void append_utf8(std::string& out, unsigned code_point)
{
    if (code_point < 0x80)
        out.push_back(static_cast<char>(code_point));
    else if (code_point < 0x800)
    {
        out.push_back(static_cast<char>(0xc0 | code_point >> 6));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3f)));
    }
    else if (code_point < 0x10000)
    {
        out.push_back(static_cast<char>(0xe0 | code_point >> 12));
        out.push_back(static_cast<char>(0x80 | (code_point >> 6 & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3f)));
    }
    else
    {
        out.push_back(static_cast<char>(0xf0 | code_point >> 18));
        out.push_back(static_cast<char>(0x80 | (code_point >> 12 & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (code_point >> 6 & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3f)));
    }
}

} // namespace

// `consumed` counts bytes up to and including the blamed one, so columns start at 1 and count
// bytes, not characters.
Error Reader::error_after(std::size_t consumed, std::string_view message) const
{
    // Lines and columns are counted only when an error is made, so reading pays nothing for them.
    std::string_view before = text_.substr(0, consumed);
    std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    std::size_t last_break = before.rfind('\n');
    std::size_t column = last_break == std::string_view::npos ? consumed : consumed - last_break - 1;
    std::string out(message);
    out.append(" at line ").append(std::to_string(line)).append(" column ").append(std::to_string(column));
    return Error{std::move(out)};
}

Error Reader::error_at(std::string_view message) const
{
    return error_after(pos_, message);
}

Error Reader::error_at_next(std::string_view message) const
{
    // pos_ still stands on the refused character, so one is added to count it. At the end of the
    // text there is none to count, and the clamp makes this the same place as error_at().
    return error_after(std::min(pos_ + 1, text_.size()), message);
}

Error Reader::locate(Error error) const
{
    // The place is appended to the message, so an error that already carries one would end up with
    // two.
    return error_at(error.message);
}

// False means the text has ended. Callers index text_[pos_] only after a true result.
bool Reader::skip_whitespace() noexcept
{
    while (pos_ < text_.size())
    {
        char c = text_[pos_];
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r')
            return true;
        ++pos_;
    }
    return false;
}

// Consumes whitespace but not the value's first character; the read_* and begin_* methods step
// over that character without checking it again.
Result<Token> Reader::peek()
{
    if (!skip_whitespace())
        return base::fail(error_at_next(text::eof_value));
    switch (text_[pos_])
    {
    case 'n':
        return Token::null;
    case 't':
    case 'f':
        return Token::boolean;
    case '"':
        return Token::string;
    case '[':
        return Token::array;
    case '{':
        return Token::object;
    case '-':
        return Token::number;
    default:
        if (is_digit(text_[pos_]))
            return Token::number;
        return base::fail(error_at_next(text::expected_value));
    }
}

// The caller has consumed the first letter. What follows the word is not looked at: in "nullx" the
// null is read and the x is left for the next call, such as finish(), to refuse.
Result<void> Reader::read_literal(std::string_view rest)
{
    for (char expected : rest)
    {
        if (pos_ >= text_.size())
            return base::fail(error_at(text::eof_value));
        if (text_[pos_] != expected)
            return base::fail(error_at_next(text::expected_ident));
        ++pos_;
    }
    return {};
}

Result<void> Reader::read_null()
{
    ++pos_;
    return read_literal("ull");
}

Result<bool> Reader::read_boolean()
{
    // peek() gives boolean only for t or f, so one comparison decides which spelling must follow.
    bool value = text_[pos_++] == 't';
    BASE_JSON_TRY(read_literal(value ? "rue" : "alse"));
    return value;
}

// Checks the grammar in order (sign, integer part, fraction, exponent) and only marks the extent;
// the conversion is left to parse_number(), which gets the slice from the sign to the last digit.
Result<Number> Reader::read_number()
{
    std::size_t start = pos_;
    std::size_t size = text_.size();
    if (text_[pos_] == '-')
        ++pos_;
    if (pos_ >= size)
        return base::fail(error_at(text::eof_value));
    if (text_[pos_] == '0')
    {
        // A leading zero must be the whole integer part: "0" and "0.5" pass, "01" is refused at
        // its second digit.
        ++pos_;
        if (pos_ < size && is_digit(text_[pos_]))
            return base::fail(error_at_next(text::invalid_number));
    }
    else if (is_digit(text_[pos_]))
        while (pos_ < size && is_digit(text_[pos_]))
            ++pos_;
    else
        return base::fail(error_at_next(text::invalid_number));

    bool integral = true;
    if (pos_ < size && text_[pos_] == '.')
    {
        ++pos_;
        // The flag follows the spelling, not the value: 1.0 and 1e2 both count as not integral.
        integral = false;
        if (pos_ >= size)
            return base::fail(error_at(text::eof_value));
        if (!is_digit(text_[pos_]))
            return base::fail(error_at_next(text::invalid_number));
        while (pos_ < size && is_digit(text_[pos_]))
            ++pos_;
    }
    if (pos_ < size && (text_[pos_] == 'e' || text_[pos_] == 'E'))
    {
        ++pos_;
        integral = false;
        if (pos_ < size && (text_[pos_] == '+' || text_[pos_] == '-'))
            ++pos_;
        if (pos_ >= size)
            return base::fail(error_at(text::eof_value));
        if (!is_digit(text_[pos_]))
            return base::fail(error_at_next(text::invalid_number));
        while (pos_ < size && is_digit(text_[pos_]))
            ++pos_;
    }
    Number number;
    // The syntax has been accepted by now, so a failure here is reported as a matter of range, at
    // the number's last character.
    if (!parse_number(text_.substr(start, pos_ - start), integral, number))
        return base::fail(error_at(text::number_out_of_range));
    return number;
}

Result<std::string_view> Reader::read_string()
{
    ++pos_;
    // Keys and values have separate scratch buffers, so a key that held escapes survives the
    // reading of its string value. A nested object's keys can still overwrite it.
    return scan_string(value_scratch_);
}

Result<unsigned> Reader::read_hex4()
{
    unsigned value = 0;
    for (int i = 0; i < 4; ++i)
    {
        if (pos_ >= text_.size())
            return base::fail(error_at(text::eof_string));
        char c = text_[pos_];
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0)
            return base::fail(error_at_next(text::invalid_escape));
        // Each digit shifts the earlier ones up four bits, so "00e9" gives 0xe9; four digits reach
        // at most 0xffff.
        value = value << 4 | static_cast<unsigned>(digit);
        ++pos_;
    }
    return value;
}

// Entered with pos_ just after the backslash; on success pos_ is past the whole escape and the
// decoded bytes are at the end of `scratch`.
Result<void> Reader::read_escape(std::string& scratch)
{
    if (pos_ >= text_.size())
        return base::fail(error_at(text::eof_string));
    char c = text_[pos_];
    switch (c)
    {
    case '"':
    case '\\':
    case '/':
        scratch.push_back(c);
        break;
    case 'b':
        scratch.push_back('\b');
        break;
    case 'f':
        scratch.push_back('\f');
        break;
    case 'n':
        scratch.push_back('\n');
        break;
    case 'r':
        scratch.push_back('\r');
        break;
    case 't':
        scratch.push_back('\t');
        break;
    case 'u':
    {
        ++pos_;
        auto first = read_hex4();
        if (!first)
            return base::fail(std::move(first).error());
        unsigned code_point = *first;
        // A low surrogate is valid only as the second half of a pair, so one that comes first is
        // refused.
        if (code_point >= 0xdc00 && code_point <= 0xdfff)
            return base::fail(error_at(text::lone_surrogate));
        if (code_point >= 0xd800 && code_point <= 0xdbff)
        {
            for (char expected : {'\\', 'u'})
            {
                if (pos_ >= text_.size())
                    return base::fail(error_at(text::eof_string));
                if (text_[pos_] != expected)
                    return base::fail(error_at_next(text::end_of_hex_escape));
                ++pos_;
            }
            auto second = read_hex4();
            if (!second)
                return base::fail(std::move(second).error());
            if (*second < 0xdc00 || *second > 0xdfff)
                return base::fail(error_at(text::lone_surrogate));
            // Each half carries ten bits: d83d and de00 give 0x10000 + (0x3d << 10) + 0x200 =
            // 0x1f600.
            code_point = 0x10000 + ((code_point - 0xd800) << 10) + (*second - 0xdc00);
        }
        append_utf8(scratch, code_point);
        // read_hex4() has already passed the last digit, so this must not reach the shared ++pos_
        // below, which would swallow the next character.
        return {};
    }
    default:
        return base::fail(error_at_next(text::invalid_escape));
    }
    ++pos_;
    return {};
}

// Expects pos_ just after the opening quote. A string without escapes comes back as a view into
// the text, with nothing copied; from the first escape on, the pieces are gathered in `scratch`
// and the result views that instead.
Result<std::string_view> Reader::scan_string(std::string& scratch)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text_.data());
    std::size_t size = text_.size();
    std::size_t segment = pos_;
    bool escaped = false;
    for (;;)
    {
        while (pos_ < size && plain_string_bytes[bytes[pos_]])
            ++pos_;
        if (pos_ >= size)
            return base::fail(error_at(text::eof_string));
        unsigned char c = bytes[pos_];
        if (c == '"')
        {
            ++pos_;
            if (!escaped)
                return text_.substr(segment, pos_ - 1 - segment);
            scratch.append(text_.data() + segment, pos_ - 1 - segment);
            return std::string_view(scratch);
        }
        if (c == '\\')
        {
            if (!escaped)
                scratch.clear();
            escaped = true;
            // The plain run before the backslash is copied, then the escape's bytes, and a new run
            // starts after it: a\tb appends "a", a tab, and at the closing quote "b".
            scratch.append(text_.data() + segment, pos_ - segment);
            ++pos_;
            BASE_JSON_TRY(read_escape(scratch));
            segment = pos_;
            continue;
        }
        // Quote and backslash are handled above, so what gets here is either a control character
        // or a byte from 0x80 up.
        if (c < 0x20)
            return base::fail(error_at_next(text::control_character));
        std::size_t length = utf8_sequence_length(bytes + pos_, size - pos_);
        if (length == 0)
            return base::fail(error_at_next(text::invalid_code_point));
        // The sequence stays part of the current segment, so its bytes reach the result unchanged.
        pos_ += length;
    }
}

Result<void> Reader::enter()
{
    // Checked before anything moves, so the error points at the bracket itself. At depth 126 the
    // bracket is accepted and makes 127; at 127 it is refused.
    if (depth_ + 1 >= nesting_limit)
        return base::fail(error_at_next(text::recursion_limit));
    ++depth_;
    ++pos_;
    // One flag serves all levels. Closing a container clears it, because the enclosing one has
    // then had a value and must see a comma or its own end next.
    first_ = true;
    return {};
}

Result<void> Reader::begin_array()
{
    return enter();
}

Result<bool> Reader::next_element()
{
    if (!skip_whitespace())
        return base::fail(error_at_next(text::eof_list));
    char c = text_[pos_];
    if (c == ']')
    {
        ++pos_;
        --depth_;
        first_ = false;
        return false;
    }
    // No comma is due before the first element. "[,1]" therefore returns true here, and peek()
    // then refuses the comma.
    if (first_)
    {
        first_ = false;
        return true;
    }
    if (c != ',')
        return base::fail(error_at_next(text::expected_list_comma));
    ++pos_;
    if (!skip_whitespace())
        return base::fail(error_at_next(text::eof_value));
    // Looked for here because the next call would take the bracket after a comma for an ordinary
    // end.
    if (text_[pos_] == ']')
        return base::fail(error_at_next(text::trailing_comma));
    return true;
}

Result<void> Reader::end_record_array(std::size_t)
{
    // A table with no fields gets here without a next_element() call, so the flag enter() set must
    // be cleared for the enclosing container.
    first_ = false;
    if (!skip_whitespace())
        return base::fail(error_at_next(text::eof_list));
    char c = text_[pos_];
    if (c == ']')
    {
        ++pos_;
        --depth_;
        return {};
    }
    if (c == ',')
    {
        ++pos_;
        // Nothing after the comma is accepted; the bracket only selects the more exact message,
        // and end of text falls through to the general one.
        if (skip_whitespace() && text_[pos_] == ']')
            return base::fail(error_at_next(text::trailing_comma));
    }
    return base::fail(error_at_next(text::trailing_characters));
}

Result<void> Reader::begin_object()
{
    return enter();
}

Result<void> Reader::expect_colon()
{
    if (!skip_whitespace())
        return base::fail(error_at_next(text::eof_object));
    if (text_[pos_] != ':')
        return base::fail(error_at_next(text::expected_colon));
    ++pos_;
    return {};
}

Result<bool> Reader::next_key(std::string_view& key)
{
    if (!skip_whitespace())
        return base::fail(error_at_next(text::eof_object));
    char c = text_[pos_];
    if (c == '}')
    {
        ++pos_;
        --depth_;
        first_ = false;
        return false;
    }
    // "{,"  skips this branch and fails the quote check below, while a later member must bring its
    // comma first.
    if (!first_)
    {
        if (c != ',')
            return base::fail(error_at_next(text::expected_object_comma));
        ++pos_;
        if (!skip_whitespace())
            return base::fail(error_at_next(text::eof_value));
        c = text_[pos_];
        if (c == '}')
            return base::fail(error_at_next(text::trailing_comma));
    }
    first_ = false;
    if (c != '"')
        return base::fail(error_at_next(text::key_must_be_string));
    ++pos_;
    auto scanned = scan_string(key_scratch_);
    if (!scanned)
        return base::fail(std::move(scanned).error());
    key = *scanned;
    // Saved before expect_colon() moves pos_, since error_at_key() is called after the colon has
    // been read.
    key_end_ = pos_;
    BASE_JSON_TRY(expect_colon());
    return true;
}

Result<void> Reader::end_single_member_object()
{
    first_ = false;
    if (!skip_whitespace())
        return base::fail(error_at_next(text::eof_object));
    // A comma is refused as well, so a second member cannot follow.
    if (text_[pos_] != '}')
        return base::fail(error_at_next(text::expected_value));
    ++pos_;
    --depth_;
    return {};
}

// Dropped values pass through the same readers as kept ones, so a bad escape or an out-of-range
// number fails here too. The recursion goes no deeper than enter() lets brackets nest.
Result<void> Reader::skip()
{
    auto token = peek();
    if (!token)
        return base::fail(std::move(token).error());
    switch (*token)
    {
    case Token::null:
        return read_null();
    case Token::boolean:
    {
        auto value = read_boolean();
        if (!value)
            return base::fail(std::move(value).error());
        return {};
    }
    case Token::number:
    {
        auto value = read_number();
        if (!value)
            return base::fail(std::move(value).error());
        return {};
    }
    case Token::string:
    {
        auto value = read_string();
        if (!value)
            return base::fail(std::move(value).error());
        return {};
    }
    case Token::array:
        BASE_JSON_TRY(begin_array());
        for (;;)
        {
            auto more = next_element();
            if (!more)
                return base::fail(std::move(more).error());
            if (!*more)
                return {};
            BASE_JSON_TRY(skip());
        }
    case Token::object:
        BASE_JSON_TRY(begin_object());
        for (;;)
        {
            // The key is scanned and then ignored, so repeated keys in a dropped object go
            // unnoticed.
            std::string_view key;
            auto more = next_key(key);
            if (!more)
                return base::fail(std::move(more).error());
            if (!*more)
                return {};
            BASE_JSON_TRY(skip());
        }
    }
    return {};
}

Result<void> Reader::finish()
{
    // True means a character other than whitespace remains.
    if (skip_whitespace())
        return base::fail(error_at_next(text::trailing_characters));
    return {};
}

} // namespace base::json
