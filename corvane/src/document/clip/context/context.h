#pragma once
// The context values a document holds, one per context kind. Part of the document: control thread.

#include "corvane/src/document/clip/context/context_kind.h"
#include "corvane/src/document/value_kind.h"

#include <map>

namespace corvane::document::clip::context
{

using ContextValues = std::map<ContextKind, ScalarValue>;

struct Context
{
    // The value held for the tempo, the only kind; a read document always holds it, and an empty map stops
    // the program.
    static const ScalarValue& first_held(const ContextValues& values);
};

} // namespace corvane::document::clip::context
