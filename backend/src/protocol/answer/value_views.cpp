// The value, input and drag writers, through the toolkit's tables of their records.

#include "backend/src/protocol/answer/value_views.h"

#include "base/src/json/io.h"

namespace backend::protocol::answer
{

// Emits a bare value, so the caller must already have written its key or be inside an array.
// Member names and order come from the json_record table in the header, so a change of format
// belongs there.
void serialize_input_param_view(base::json::Writer& writer, const InputParamView& view)
{
    base::json::write_value(writer, view);
}

void serialize_modulation_range(base::json::Writer& writer, const ModulationRangeView& range)
{
    base::json::write_value(writer, range);
}

void serialize_drag_spec(base::json::Writer& writer, const DragSpec& drag)
{
    base::json::write_value(writer, drag);
}

void serialize_scalar_value(base::json::Writer& writer, const corvane::document::ScalarValue& value)
{
    base::json::write_value(writer, value);
}

void serialize_channel_layout_field(base::json::Writer& writer, base::json::Key key,
                                    corvane::document::data_type::ChannelLayout layout)
{
    // The key has to go out first, because write_value emits only the value.
    writer.key(key);
    base::json::write_value(writer, layout);
}

void serialize_value_scale_field(base::json::Writer& writer, base::json::Key key, ValueScale scale)
{
    writer.key(key);
    base::json::write_value(writer, scale);
}

void serialize_input_kind_field(base::json::Writer& writer, base::json::Key key,
                                corvane::document::ValueKind kind)
{
    writer.key(key);
    base::json::write_value(writer, kind);
}

void serialize_input_content_field(base::json::Writer& writer, base::json::Key key,
                                   const InputContentView& content)
{
    writer.key(key);
    // The alternative held picks the tag: an IntegerInputContent is tagged "integer_input" beside
    // its bipolar, default_value, min and max.
    base::json::write_value(writer, content);
}

void serialize_drag_field(base::json::Writer& writer, const std::optional<DragSpec>& drag)
{
    writer.key("drag");
    // The key is already written, so an empty optional must still yield a value, which is null.
    base::json::write_value(writer, drag);
}

} // namespace backend::protocol::answer
