// The mixer, device and modulation writers, through the toolkit's tables of their records and the request's
// codecs of the document's values.

#include "backend/src/protocol/answer/mixer_views.h"

#include "base/src/json/io.h"

namespace backend::protocol::answer
{

void serialize_connections(base::json::Writer& writer, const ConnectionsView& connections)
{
    // The text follows the json_record table of ConnectionsView, so a field added to the struct is
    // not written until that table lists it.
    writer.key("connections");
    base::json::write_value(writer, connections);
}

void serialize_modulator_views(base::json::Writer& writer,
                               const IdMap<corvane::document::ModulatorId, ModulatorView>& modulators)
{
    writer.key("modulators");
    // IdMap's codec writes the entries as they stand without looking for repeats, so the map must
    // already hold each modulator once. An empty map gives an empty object.
    base::json::write_value(writer, modulators);
}

void serialize_mixer_view(base::json::Writer& writer, const MixerView& mixer)
{
    writer.key("mixer");
    base::json::write_value(writer, mixer);
}

void serialize_channel_views(base::json::Writer& writer,
                             const IdMap<corvane::document::ChannelId, ChannelView>& channels)
{
    writer.key("channels");
    // The order of the channels is not read from this object; it comes from MixerView::channels.
    base::json::write_value(writer, channels);
}

void serialize_device_kind(base::json::Writer& writer,
                           corvane::document::clip::mixer::device::DeviceKind kind)
{
    // Writes no key, so the caller must have placed one first or be inside an array.
    base::json::write_value(writer, kind);
}

void serialize_source(base::json::Writer& writer, const corvane::document::Source& source)
{
    base::json::write_value(writer, source);
}

void serialize_target_field(base::json::Writer& writer, const corvane::document::InputPath& target)
{
    writer.key("target");
    // Uses the same codec as the "target" field of ModulationView, so a target has one form
    // wherever it is written.
    InputPathCodec::write(writer, target);
}

void serialize_channel_source_field(base::json::Writer& writer,
                                    const corvane::document::clip::mixer::ChannelSource& source)
{
    writer.key("source");
    ChannelSourceCodec::write(writer, source);
}

void serialize_channel_type_field(base::json::Writer& writer, base::json::Key key,
                                  corvane::document::data_type::ChannelType type)
{
    // The key is left to the caller because one object can hold two channel types, as ChannelView
    // does with its input and output.
    writer.key(key);
    base::json::write_value(writer, type);
}

} // namespace backend::protocol::answer
