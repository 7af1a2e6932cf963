// The standard processors not built yet: each stops with its kind's name when a run reaches it. Whoever
// builds one removes its stop here in the same commit. Audio thread.

#include "base/src/stop.h"
#include "tarnel/src/std/processors.h"

namespace tarnel::standard
{
namespace
{

[[noreturn, maybe_unused]] void not_built(const char* kind) noexcept
{
    base::fatal_stopf("the %s processor is not built yet", kind);
}

} // namespace

} // namespace tarnel::standard
