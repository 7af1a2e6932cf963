// Which operator kinds the passes may evaluate, delete or simplify.

#include "tarnel/src/mir/opt/operator_sets.h"

namespace tarnel::mir::opt
{

using ops::OperatorKind;

// Sorts operator kinds by exclusion: a kind is allowed unless a list names it. The removal and
// simplification queries both fall back on the folding one, so a kind added to its list is barred
// from all three.
bool is_foldable(OperatorKind kind) noexcept
{
    switch (kind)
    {
    case OperatorKind::random_bool:
    case OperatorKind::filter:
    case OperatorKind::compressor:
    case OperatorKind::chorus:
    case OperatorKind::flanger:
    case OperatorKind::delay:
    case OperatorKind::activity_detector:
    case OperatorKind::note_activity_meter:
    case OperatorKind::tremolo:
    case OperatorKind::distortion:
    case OperatorKind::bitcrusher:
    case OperatorKind::notes_operator:
    case OperatorKind::subtractive_operator:
    case OperatorKind::audio_operator:
        return false;
    // A kind newly added to the enum lands here and counts as foldable until it is listed above.
    default:
        return true;
    }
}

bool is_removable(OperatorKind kind) noexcept
{
    return is_foldable(kind);
}

bool is_simplifiable(OperatorKind kind) noexcept
{
    switch (kind)
    {
    case OperatorKind::latch:
    case OperatorKind::position:
    case OperatorKind::timeline_clock:
        return false;
    default:
        return is_foldable(kind);
    }
}

} // namespace tarnel::mir::opt
