// Operator::try_fold: constant folding dispatched over the 62 kinds. Compiling thread. Defined here, beside
// the folds it dispatches to, so that the operator descriptions below never include the standard operators.

#include "tarnel/src/ops/operator.h"
#include "tarnel/src/std/fold.h"

#include <type_traits>

namespace tarnel::ops
{
namespace
{

// Kinds whose run-time output is not one constant of their operands: sources, block statistics, event
// merging, and the engine kinds (state, rate or randomness), except DbToAmp.
constexpr bool never_folds(OperatorKind kind) noexcept
{
    switch (kind)
    {
    case OperatorKind::constant:
    case OperatorKind::split:
    case OperatorKind::event_merge:
    case OperatorKind::random_bool:
    case OperatorKind::rms:
    case OperatorKind::peak:
        return true;
    case OperatorKind::db_to_amp:
        return false;
    default:
        return code(kind) >= code(OperatorKind::filter);
    }
}

template <class P>
concept HasFold = requires(const P& payload, standard::Operands operands)
{
    standard::try_fold(payload, std::move(operands));
};

} // namespace

std::optional<std::vector<data_type::ElementVec>>
Operator::try_fold(std::vector<data_type::ElementVec> operands) const
{
    return std::visit(
        [&]<class P>(const P& payload) -> standard::Folded
        {
            if constexpr (std::is_same_v<P, DbToAmp>)
                return standard::db_to_amp_try_fold(*this, std::move(operands));
            else if constexpr (never_folds(P::kind))
            {
                static_assert(!HasFold<P>, "a kind that never folds has no fold of its own");
                return std::nullopt;
            }
            else
            {
                static_assert(HasFold<P>, "every other kind folds through its own fold");
                return standard::try_fold(payload, std::move(operands));
            }
        },
        payload_);
}

} // namespace tarnel::ops
