#pragma once
// The walk the upgrade steps share: the clips of one version taken out of their map one
// by one, in identifier order, each turned into the next version's clip and placed under the same
// identifier. Each clip is moved, never copied. The caller's thread.

#include "corvane/src/document/uuid_id.h"

#include <map>
#include <utility>

namespace corvane::document::storage::upgrade
{

template <class To, class From, class Convert>
std::map<ClipId, To> convert_clips(std::map<ClipId, From> clips, Convert convert)
{
    std::map<ClipId, To> converted;
    while (!clips.empty())
    {
        auto node = clips.extract(clips.begin());
        converted.emplace_hint(converted.end(), node.key(), convert(std::move(node.mapped())));
    }
    return converted;
}

} // namespace corvane::document::storage::upgrade
