// Emitting events from processors: bounded, allocation-free apart from the arena's call-site slice.

#include "tarnel/src/run/context.h"

#include "base/src/stop.h"

namespace tarnel::run
{
namespace
{

// The stop reports the caller's location, as the invariant belongs to whoever emitted.
[[noreturn]] void stop_at(const char* message, std::source_location where) noexcept
{
    base::fatal_stop(message, where);
}

} // namespace

std::span<const CallSite> copy_call_sites(const BoundedList<CallFrame>& call_stack, Arena& arena,
                                          std::source_location where) noexcept
{
    std::size_t count = call_stack.size() <= 1 ? 0 : call_stack.size() - 1;
    std::span<CallSite> sites = arena.allocate<CallSite>(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        const CallFrame& frame = call_stack[i + 1];
        if (!frame.call_site)
            stop_at("a called frame has a call site", where);
        sites[i] = *frame.call_site;
    }
    return sites;
}

void RunContext::emit_event(std::int32_t code, std::source_location where) noexcept
{
    if (emitted_events.is_full())
    {
        ++events_dropped;
        return;
    }
    if (call_stack.empty())
        stop_at("an event is emitted from an active call frame", where);
    std::span<const CallSite> sites = copy_call_sites(call_stack, arena, where);
    const CallFrame& top = call_stack[call_stack.size() - 1];
    emitted_events.push(EmittedEvent{std::nullopt, sites, top.pipeline, current_stage, top.segment, code});
}

} // namespace tarnel::run
