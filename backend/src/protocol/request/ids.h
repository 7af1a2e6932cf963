#pragma once
// How requests read the identifiers they carry: UUID text in any of its four forms, refusing an id whose
// last eight bytes are all zero, since the engine keys a clip's state and an instance's voices by those
// bytes. Stored projects refuse such ids only for clips and instances, the ids the engine keys by.
// Any thread; no state.

#include "base/src/json/codec.h"

#include <string_view>
#include <vector>

namespace backend::protocol::request
{

// The named codec of every identifier field of a request (field<&R::clip, RequestId>("clip")): any type
// holding its base::Uuid as `uuid` (the document's ids and AssetId). Writing takes every id as it is.
struct RequestId
{
    template <class Source, class Id> static base::Result<void> read(Source& source, Id& out)
    {
        return base::json::KeyedUuid::read(source, out.uuid);
    }

    template <class Id> static void write(base::json::Writer& writer, const Id& id) { writer.uuid(id.uuid); }
};

// A list of identifiers, each read as RequestId reads one; the first refused element ends the read.
struct RequestIdList
{
    template <class Source, class Id> static base::Result<void> read(Source& source, std::vector<Id>& out)
    {
        return base::json::ListCodec<Id, RequestId>::read(source, out);
    }

    template <class Id> static void write(base::json::Writer& writer, const std::vector<Id>& ids)
    {
        base::json::ListCodec<Id, RequestId>::write(writer, ids);
    }
};

} // namespace backend::protocol::request
