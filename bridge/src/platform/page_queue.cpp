/*
 * Compares a script's document number when it is run, not when it is queued, so one held across a
 * commit is dropped.
 */
#include "bridge/src/platform/page_queue.h"

namespace bridge::platform
{

void PageQueue::deliver(std::string script, Done done, std::optional<std::uint64_t> document)
{
    if (ready_)
        run({std::move(script), std::move(done), document});
    else
        held_.push_back({std::move(script), std::move(done), document});
}

void PageQueue::ready()
{
    ready_ = true;
    std::vector<Held> held = std::move(held_);
    held_.clear();
    for (Held& entry : held)
        run(std::move(entry));
}

void PageQueue::run(Held entry)
{
    // A dropped script's `done` is destroyed without being called.
    if (entry.document && *entry.document != document_)
        return;
    run_(entry.script, std::move(entry.done));
}

} // namespace bridge::platform
