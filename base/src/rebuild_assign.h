// Assignment of a type that holds a large std::variant, by destroying the target and building the source in
// its place. The variant's own assignment compiles a step for every pair of alternatives (the same one:
// assign; another: destroy and build), which for a few dozen alternatives costs more compile time and memory
// than the rest of its file; this compiles one destruction and one construction. The value after is the same.
// For a type's out-of-line operator=, on a whole object (not a base-class subobject) without const or
// reference members. Any thread.

#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace base
{

template <class T> T& rebuild_assign(T& target, T&& source) noexcept
{
    static_assert(std::is_nothrow_move_constructible_v<T>, "the target is rebuilt from the source");
    if (&target != &source)
    {
        std::destroy_at(&target);
        std::construct_at(&target, std::move(source));
    }
    return target;
}

// The copy is made first: a copy that throws leaves the target as it was.
template <class T> T& rebuild_assign(T& target, const T& source)
{
    if (&target != &source)
    {
        T copy(source);
        rebuild_assign(target, std::move(copy));
    }
    return target;
}

} // namespace base
