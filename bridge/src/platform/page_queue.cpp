#include "bridge/src/platform/page_queue.h"

namespace bridge::platform
{

void PageQueue::deliver(std::string script, Done done)
{
    if (ready_)
        run_(script, std::move(done));
    else
        held_.push_back({std::move(script), std::move(done)});
}

void PageQueue::ready()
{
    ready_ = true;
    std::vector<Held> held = std::move(held_);
    held_.clear();
    for (Held& entry : held)
        run_(entry.script, std::move(entry.done));
}

} // namespace bridge::platform
