// The process, engine and log writers, through the toolkit's tables of their records.

#include "backend/src/protocol/answer/process_views.h"

#include "base/src/json/io.h"

namespace backend::protocol::answer
{

void serialize_logged_errors(base::json::Writer& writer, const LoggedErrors& errors)
{
    // Writes a bare value: any key has to come from the caller beforehand.
    base::json::write_value(writer, errors);
}

void serialize_instance_path(base::json::Writer& writer, std::span<const InstancePathStep> path)
{
    writer.key("path");
    // An empty path still gives "path":[]. The key is the same one serialize_path_field writes, so
    // one object should take only one of the two.
    writer.begin_array();
    for (const InstancePathStep& step : path)
        base::json::write_value(writer, step);
    writer.end_array();
}

void serialize_reading_values(base::json::Writer& writer, std::span<const float> values)
{
    writer.key("values");
    // The array is opened and closed outside the loop, so no readings give an empty array, and the
    // values keep the order of the span.
    writer.begin_array();
    for (float value : values)
        writer.f32(value);
    writer.end_array();
}

void serialize_note_activity(base::json::Writer& writer, const NoteActivity& activity)
{
    writer.key("activity");
    base::json::write_value(writer, activity);
}

void serialize_note_activity_edge(base::json::Writer& writer, base::json::Key key,
                                  const std::optional<NoteActivityEdge>& edge)
{
    // The key goes out before the optional is looked at, so a value must follow even when there is
    // no edge.
    writer.key(key);
    base::json::write_value(writer, edge);
}

void serialize_output_device_error(base::json::Writer& writer, const std::optional<OutputDeviceError>& error)
{
    writer.key("error");
    base::json::write_value(writer, error);
}

std::string voice_id_debug_text(corvane::run::VoiceId voice)
{
    // Voice 7 gives "VoiceId(7)".
    return "VoiceId(" + std::to_string(voice) + ")";
}

} // namespace backend::protocol::answer
