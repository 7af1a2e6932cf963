// A visitor made of lambdas, one per alternative of the variant it visits.

#pragma once

namespace base
{

template <class... F> struct Overloaded : F...
{
    using F::operator()...;
};

// C++20 deduces the lambdas' types from an aggregate's initialiser; clang 16 does not, and needs the guide.
template <class... F> Overloaded(F...) -> Overloaded<F...>;

} // namespace base
