// Looking up a root's timing record and translating a record's tempo into one use's.

#include "corvane/src/build/timing/clip_timings.h"

#include "base/src/stop.h"

namespace corvane::build::timing
{

Tempo InstanceTiming::tempo_of(const Tempo& tempo) const
{
    for (const TempoPair& pair : tempi)
        if (pair.local == tempo.key)
            return Tempo{pair.caller, tempo.min_bpm, tempo.max_bpm};
    base::fatal_stop("a tempo of an instance's timing is named here");
}

const ClipTiming* ClipTimings::get(const document::ClipId& clip) const
{
    auto root = roots.find(clip);
    if (root == roots.end())
        return nullptr;
    base::check(root->second < records.size(), "a timing root indexes a record of the table");
    return &records[root->second];
}

} // namespace corvane::build::timing
