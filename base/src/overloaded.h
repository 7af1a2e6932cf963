// A visitor made of lambdas, one per alternative of the variant it visits.

#pragma once

namespace base
{

template <class... F> struct Overloaded : F...
{
    using F::operator()...;
};

} // namespace base
