#pragma once
// Reading from a value tree with the reader's pull interface, so that one record or union reader serves
// text and tree alike; and copying a value (from text or tree) into a tree. A source lives for one read on
// one thread and borrows the tree.

#include "base/src/json/messages.h"
#include "base/src/json/number.h"
#include "base/src/json/reader.h"
#include "base/src/json/source.h"
#include "base/src/json/try.h"
#include "base/src/json/value.h"
#include "base/src/stop.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace base::json
{

// Where a tree came from decides the few rules that differ: stored document.json, the top of a request
// (its tag must be a name), or buffered union content of a request (a tag may be a variant index).
enum class Flavour : std::uint8_t
{
    document,
    direct,
    buffered,
};

class ValueSource final : public Source
{
public:
    ValueSource(const Value& root, Flavour flavour) : current_(&root), flavour_(flavour) {}
    // The root, an array or an object, read as if its entry at `omitted` were not there: an internally
    // tagged union's content borrowed from the tree it stands in, its tag left out, instead of copied.
    ValueSource(const Value& root, Flavour flavour, std::size_t omitted)
        : current_(&root), flavour_(flavour), omitted_(omitted)
    {
    }

    Flavour flavour() const noexcept { return flavour_; }

    Result<Token> peek() override
    {
        switch (node().kind())
        {
        case Value::Kind::null:
            return Token::null;
        case Value::Kind::boolean:
            return Token::boolean;
        case Value::Kind::unsigned_integer:
        case Value::Kind::negative_integer:
        case Value::Kind::floating:
            return Token::number;
        case Value::Kind::string:
            return Token::string;
        case Value::Kind::array:
            return Token::array;
        case Value::Kind::object:
            break;
        }
        return Token::object;
    }
    Result<void> read_null() override
    {
        take();
        return {};
    }
    Result<bool> read_boolean() override { return take().as_boolean(); }
    Result<Number> read_number() override
    {
        const Value& value = take();
        Number number;
        if (value.kind() == Value::Kind::unsigned_integer)
            number.unsigned_value = value.as_unsigned();
        else if (value.kind() == Value::Kind::negative_integer)
        {
            number.kind = Number::Kind::negative_integer;
            number.negative_value = value.as_negative();
        }
        else
        {
            number.kind = Number::Kind::floating;
            number.float_value = value.as_float();
        }
        return number;
    }
    Result<std::string_view> read_string() override { return std::string_view(take().as_string()); }

    Result<void> begin_array() override
    {
        open_frame();
        return {};
    }
    Result<bool> next_element() override
    {
        Frame& frame = frames_.back();
        const auto& elements = frame.node->as_array();
        pass_omitted(frame);
        if (frame.next == elements.size())
        {
            frames_.pop_back();
            return false;
        }
        current_ = &elements[frame.next++];
        return true;
    }
    // A record in array form with elements left over: its length, against the flavour's expectation.
    Result<void> end_record_array(std::size_t field_count) override
    {
        Frame frame = frames_.back();
        frames_.pop_back();
        pass_omitted(frame);
        std::size_t total = frame.node->as_array().size();
        if (frame.next == total)
            return {};
        if (frame.omitted < total)
            --total;
        if (flavour_ == Flavour::document)
            return fail_message(invalid_length(total, text::expect_fewer_elements));
        return fail_message(invalid_length(total, sequence_count_text(field_count)));
    }

    Result<void> begin_object() override
    {
        open_frame();
        return {};
    }
    Result<bool> next_key(std::string_view& key) override
    {
        Frame& frame = frames_.back();
        const auto& members = frame.node->as_object();
        pass_omitted(frame);
        if (frame.next == members.size())
        {
            frames_.pop_back();
            return false;
        }
        const Value::Member& member = members[frame.next++];
        key = member.key;
        current_ = &member.value;
        return true;
    }
    // The node the next read would take (for buffering a value without reading it).
    const Value& node() const
    {
        check(current_ != nullptr, "base::json: value source read past its node");
        return *current_;
    }
    Result<void> skip() override
    {
        take();
        return {};
    }

    Error error_at(std::string_view message) const override { return Error{std::string(message)}; }
    Error error_at_next(std::string_view message) const override { return error_at(message); }
    Error error_at_key(std::string_view message) const override { return error_at(message); }
    Error locate(Error error) const override { return error; }

    Reader* as_reader() noexcept override { return nullptr; }
    ValueSource* as_tree() noexcept override { return this; }

private:
    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    struct Frame
    {
        const Value* node;
        std::size_t next;
        std::size_t omitted;
    };

    // The root is the first node opened, and only it has an entry left out.
    void open_frame() { frames_.push_back({&take(), 0, std::exchange(omitted_, none)}); }
    static void pass_omitted(Frame& frame) noexcept
    {
        if (frame.next == frame.omitted)
            ++frame.next;
    }

    const Value& take()
    {
        const Value& value = node();
        current_ = nullptr;
        return value;
    }

    const Value* current_;
    std::vector<Frame> frames_;
    Flavour flavour_;
    std::size_t omitted_ = none;
};

enum class MemberOrder : std::uint8_t
{
    // A parsed tree: ascending key bytes, a repeated key keeping its last value.
    by_key,
    // Buffered content: members as met, repeats kept, so that a record reading it still sees them.
    as_met,
};

template <class Source> Result<Value> read_value(Source& source, MemberOrder order);

namespace detail
{
inline void order_members(Value::Object& members)
{
    std::stable_sort(members.begin(), members.end(),
                     [](const Value::Member& a, const Value::Member& b) { return a.key < b.key; });
    // Of equal keys the stable sort kept text order; keep the last of each run.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < members.size(); ++i)
    {
        if (i + 1 < members.size() && members[i + 1].key == members[i].key)
            continue;
        if (kept != i)
            members[kept] = std::move(members[i]);
        ++kept;
    }
    members.resize(kept);
}
} // namespace detail

// The nesting depth is bounded by the reader's limit (text) or by the tree being copied.
template <class Source> Result<Value> read_value(Source& source, MemberOrder order)
{
    auto token = source.peek();
    if (!token)
        return fail(std::move(token).error());
    switch (*token)
    {
    case Token::null:
        BASE_JSON_TRY(source.read_null());
        return Value();
    case Token::boolean:
    {
        auto value = source.read_boolean();
        if (!value)
            return fail(std::move(value).error());
        return Value(*value);
    }
    case Token::number:
    {
        auto number = source.read_number();
        if (!number)
            return fail(std::move(number).error());
        switch (number->kind)
        {
        case Number::Kind::unsigned_integer:
            return Value(number->unsigned_value);
        case Number::Kind::negative_integer:
            return Value(number->negative_value);
        case Number::Kind::floating:
            break;
        }
        return Value(to_f64(*number));
    }
    case Token::string:
    {
        auto text = source.read_string();
        if (!text)
            return fail(std::move(text).error());
        return Value(std::string(*text));
    }
    case Token::array:
    {
        BASE_JSON_TRY(source.begin_array());
        Value::Array elements;
        for (;;)
        {
            auto more = source.next_element();
            if (!more)
                return fail(std::move(more).error());
            if (!*more)
                return Value(std::move(elements));
            auto element = read_value(source, order);
            if (!element)
                return fail(std::move(element).error());
            elements.push_back(std::move(*element));
        }
    }
    case Token::object:
        break;
    }
    BASE_JSON_TRY(source.begin_object());
    Value::Object members;
    for (;;)
    {
        std::string_view key;
        auto more = source.next_key(key);
        if (!more)
            return fail(std::move(more).error());
        if (!*more)
            break;
        std::string owned_key(key);
        auto value = read_value(source, order);
        if (!value)
            return fail(std::move(value).error());
        members.push_back({std::move(owned_key), std::move(*value)});
    }
    if (order == MemberOrder::by_key)
        detail::order_members(members);
    return Value(std::move(members));
}

} // namespace base::json
