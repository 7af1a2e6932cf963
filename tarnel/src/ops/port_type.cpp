// The shared note event port type. Compile side only.

#include "tarnel/src/ops/port_type.h"

namespace tarnel::ops
{

PortType note_event_port()
{
    using data_type::PrimitiveType;
    return PortType::structured({
        {PrimitiveType::i32, std::nullopt}, // kind: 1 note on, 0 note off
        {PrimitiveType::i64, std::nullopt}, // note id
        {PrimitiveType::f32, std::nullopt}, // pitch
        {PrimitiveType::f32, std::nullopt}, // velocity
    });
}

} // namespace tarnel::ops
