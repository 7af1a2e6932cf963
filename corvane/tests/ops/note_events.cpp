// Sealing test note events into a structured event view. Test thread.

#include "corvane/tests/ops/note_events.h"

#include "tarnel/src/data_type/data_type.h"
#include "tarnel/src/data_type/scalar.h"

namespace corvane_test
{

// Copies the events into a structured buffer in arena_ and seals it as the view that ref hands
// out, so the object must outlive the refs taken from it.
NoteEvents::NoteEvents(const std::vector<NoteEvent>& events) : arena_(1 << 16)
{
    using tarnel::data_type::DataType;
    using tarnel::data_type::PrimitiveType;
    using tarnel::data_type::Scalar;
    const DataType fields[] = {
        DataType::primitive(PrimitiveType::i32), DataType::primitive(PrimitiveType::i64),
        DataType::primitive(PrimitiveType::f32), DataType::primitive(PrimitiveType::f32)};
    tarnel::run::io::DataMut buffer = tarnel::run::alloc_structured_event(arena_, events.size(), fields);
    const tarnel::run::io::StructuredEventMut& structured = *buffer.structured_events();
    for (const NoteEvent& e : events)
    {
        // The values must follow the order and types of fields above; the frame is no field and
        // goes to push separately.
        const Scalar row[] = {Scalar::i32(e.kind), Scalar::i64(e.id), Scalar::f32(e.pitch),
                              Scalar::f32(e.velocity)};
        structured.push(e.frame, row);
    }
    view_ = structured.into_ref();
}

} // namespace corvane_test
