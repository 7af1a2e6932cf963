#pragma once
// Result of an operation that can fail in an expected way (bad input, missing file, decode error).
// The error's text is the system's own message, byte for byte.

#include "base/src/stop.h"

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace base
{

// The plain error: the message a user or developer reads.
struct Error
{
    std::string message;

    friend bool operator==(const Error&, const Error&) = default;
};

template <class E> struct Unexpected
{
    E error;
};

template <class E> Unexpected<std::decay_t<E>> fail(E&& error)
{
    return {std::forward<E>(error)};
}

inline Unexpected<Error> fail_message(std::string message)
{
    return {Error{std::move(message)}};
}

template <class T, class E = Error> class [[nodiscard]] Result
{
public:
    Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
    template <class U,
              std::enable_if_t<std::is_constructible_v<T, U&&> && !std::is_same_v<std::decay_t<U>, Result> &&
                                   !std::is_same_v<std::decay_t<U>, T>,
                               int> = 0>
    Result(U&& value) : data_(std::in_place_index<0>, T(std::forward<U>(value)))
    {
    }
    template <class F>
    Result(Unexpected<F> failure) : data_(std::in_place_index<1>, E(std::move(failure.error)))
    {
    }

    bool ok() const noexcept { return data_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    T& value() & { return std::get<0>(checked_value()); }
    const T& value() const& { return std::get<0>(const_cast<Result*>(this)->checked_value()); }
    T&& value() && { return std::move(std::get<0>(checked_value())); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }

    const E& error() const&
    {
        check(data_.index() == 1, "base::Result: error() called on a success");
        return std::get<1>(data_);
    }
    E&& error() &&
    {
        check(data_.index() == 1, "base::Result: error() called on a success");
        return std::move(std::get<1>(data_));
    }

private:
    std::variant<T, E>& checked_value()
    {
        check(data_.index() == 0, "base::Result: value() called on an error");
        return data_;
    }

    std::variant<T, E> data_;
};

template <class E> class [[nodiscard]] Result<void, E>
{
public:
    Result() = default;
    template <class F> Result(Unexpected<F> failure) : error_(E(std::move(failure.error))) {}

    bool ok() const noexcept { return !error_.has_value(); }
    explicit operator bool() const noexcept { return ok(); }
    void value() const { check(ok(), "base::Result: value() called on an error"); }

    const E& error() const&
    {
        check(!ok(), "base::Result: error() called on a success");
        return *error_;
    }
    E&& error() &&
    {
        check(!ok(), "base::Result: error() called on a success");
        return std::move(*error_);
    }

private:
    // Empty on success, so that a success made and dropped on a hot path (a processor's block) costs no
    // destructor of the error type.
    std::optional<E> error_;
};

} // namespace base
