#pragma once
// The reader every struct variant of a project mutation shares: the body the envelope buffered (the object
// without its "action", or the elements after it) read into the variant's record by the record's table.
// Any thread; no state.

#include "base/src/json/record.h"
#include "base/src/json/try.h"
#include "base/src/json/value.h"
#include "base/src/json/value_source.h"
#include "base/src/result.h"

#include <string_view>

namespace backend::protocol::project_mutation
{

// Errors name the variant as "struct variant ProjectMutation::<Name>", Name being `action` in upper camel
// case; a tag inside the body may be a variant index, as in all buffered content.
template <base::json::HasRecordTable R>
base::Result<R> read_mutation_body(const base::json::Value& body, std::string_view action)
{
    R record{};
    base::json::ValueSource source(body, base::json::Flavour::buffered);
    BASE_JSON_TRY(base::json::read_record(static_cast<base::json::Source&>(source), record,
                                          base::json::record_table<R>,
                                          base::json::Subject{"ProjectMutation", action}));
    return record;
}

} // namespace backend::protocol::project_mutation
