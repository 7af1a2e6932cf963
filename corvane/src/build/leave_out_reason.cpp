// Out of line: the issue variant's comparison is costly to compile in every user.

#include "corvane/src/build/leave_out_reason.h"

namespace corvane::build
{

bool operator==(const LeaveOutReason& a, const LeaveOutReason& b) noexcept
{
    return a.value == b.value;
}

} // namespace corvane::build
