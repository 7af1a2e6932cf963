// The query readers: each its union's codec, the scope read from the argument itself and the rest from
// buffered content.

#include "backend/src/protocol/request/query.h"

#include "backend/src/protocol/request/buffered.h"
#include "base/src/json/io.h"

namespace backend::protocol::request
{

base::Result<Query> deserialize_query(const base::json::Value& argument)
{
    return base::json::read_tree<Query>(argument, base::json::Flavour::direct);
}

base::Result<AudioEngineQuery> deserialize_audio_engine_query(const base::json::Value& content)
{
    return read_buffered<AudioEngineQuery>(content);
}

base::Result<AssetQuery> deserialize_asset_query(const base::json::Value& content)
{
    return read_buffered<AssetQuery>(content);
}

} // namespace backend::protocol::request
