#pragma once
// The parsed JSON value tree (document.json, requests, buffered union content): eight node kinds. A tree is
// built on one thread and then only read; it owns its nodes.

#include "base/src/result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace base::json
{

class Value
{
public:
    enum class Kind : std::uint8_t
    {
        null,
        boolean,
        unsigned_integer,
        negative_integer,
        floating,
        string,
        array,
        object,
    };
    struct Member;
    using Array = std::vector<Value>;
    using Object = std::vector<Member>;

    // Defined below, once Member is complete: the members of a tree hold more trees.
    Value() noexcept;
    explicit Value(bool value);
    explicit Value(std::uint64_t value);
    explicit Value(std::int64_t value);
    explicit Value(double value);
    explicit Value(std::string value);
    explicit Value(Array elements);
    explicit Value(Object members);
    Value(const Value& other);
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    ~Value();

    Kind kind() const noexcept { return static_cast<Kind>(data_.index()); }
    bool as_boolean() const { return std::get<bool>(data_); }
    std::uint64_t as_unsigned() const { return std::get<std::uint64_t>(data_); }
    std::int64_t as_negative() const { return std::get<std::int64_t>(data_); }
    double as_float() const { return std::get<double>(data_); }
    const std::string& as_string() const { return std::get<std::string>(data_); }
    const Array& as_array() const;
    const Object& as_object() const;

    // The member's value, or null when the object lacks the key (or this is no object).
    const Value& member(std::string_view key) const;

    friend bool operator==(const Value& a, const Value& b);

private:
    std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object> data_;
};

struct Value::Member
{
    std::string key;
    Value value;

    friend bool operator==(const Member&, const Member&) = default;
};

inline Value::Value() noexcept = default;
inline Value::Value(bool value) : data_(value) {}
inline Value::Value(std::uint64_t value) : data_(value) {}
inline Value::Value(std::int64_t value) : data_(value) {}
inline Value::Value(double value) : data_(value) {}
inline Value::Value(std::string value) : data_(std::move(value)) {}
inline Value::Value(Array elements) : data_(std::move(elements)) {}
inline Value::Value(Object members) : data_(std::move(members)) {}
inline Value::Value(const Value& other) = default;
inline Value::Value(Value&& other) noexcept = default;
inline Value& Value::operator=(const Value& other) = default;
inline Value& Value::operator=(Value&& other) noexcept = default;
inline Value::~Value() = default;
inline const Value::Array& Value::as_array() const
{
    return std::get<Array>(data_);
}
inline const Value::Object& Value::as_object() const
{
    return std::get<Object>(data_);
}
inline bool operator==(const Value& a, const Value& b)
{
    return a.data_ == b.data_;
}

// Reads one JSON text into a tree: members ordered by their key bytes, a repeated key keeping its last value,
// the nesting limit of the reader, only whitespace after the value. Errors carry line and column.
Result<Value> parse_value(std::string_view text);

} // namespace base::json
