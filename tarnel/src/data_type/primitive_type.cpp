// Debug form of a pair of element types. Any thread; allocates nothing.

#include "tarnel/src/data_type/primitive_type.h"

namespace tarnel::data_type
{

ShortText pair_debug_text(PrimitiveType first, PrimitiveType second) noexcept
{
    ShortText out;
    out.append("(");
    out.append(debug_text(first));
    out.append(", ");
    out.append(debug_text(second));
    out.append(")");
    return out;
}

} // namespace tarnel::data_type
