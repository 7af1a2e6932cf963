// Root causes of a left-out clip.

#include "corvane/src/build/left_out_causes.h"

#include "corvane/src/document/clip/clip.h"

#include <algorithm>

namespace corvane::build
{

// Collects the root causes from a clip's direct children, without walking deeper: a child that was
// itself left out for its dependencies already lists its roots.
std::vector<document::ClipId> left_out_causes(const document::clip::Clip& clip, const LeftOutMap& left_out)
{
    std::vector<document::ClipId> causes;
    for (const auto& [instance_id, instance] : clip.instances)
    {
        auto found = left_out.find(instance.clip);
        if (found == left_out.end())
            continue;
        if (const auto* depends = found->second.as_depends_on_left_out())
            causes.insert(causes.end(), depends->clips.begin(), depends->clips.end());
        else
            causes.push_back(instance.clip);
    }
    // Two children can share a root, so {C, A} and {A} become A, C.
    std::sort(causes.begin(), causes.end());
    causes.erase(std::unique(causes.begin(), causes.end()), causes.end());
    return causes;
}

} // namespace corvane::build
