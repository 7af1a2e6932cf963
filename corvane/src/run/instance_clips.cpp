// The document's map from instances to the clips they play, hashed under random keys. Control side.

#include "corvane/src/run/live_build.h"

#include "corvane/src/document/document.h"
#include "corvane/src/run/hash_keys.h"

namespace corvane::run
{

InstanceClips new_instance_clips()
{
    const auto [k0, k1] = random_hash_keys();
    return InstanceClips(0, InstanceIdHash{k0, k1});
}

void insert_instance_clips(InstanceClips& map, const document::clip::Clip& clip)
{
    for (const auto& [instance, held] : clip.instances)
        map.insert_or_assign(instance, held.clip);
}

InstanceClips collect_instance_clips(const document::Document& document)
{
    InstanceClips map = new_instance_clips();
    for (const auto& [id, clip] : document.clips)
        insert_instance_clips(map, clip);
    return map;
}

} // namespace corvane::run
