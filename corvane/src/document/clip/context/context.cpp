// Reading the value a document holds for its context.

#include "corvane/src/document/clip/context/context.h"

#include "base/src/stop.h"

namespace corvane::document::clip::context
{

const ScalarValue& Context::first_held(const ContextValues& values)
{
    auto found = values.find(ContextKind::tempo);
    base::check(found != values.end(), "no entry found for key");
    return found->second;
}

} // namespace corvane::document::clip::context
