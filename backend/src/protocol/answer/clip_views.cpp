// The document, clip tree and clip view writers, through the toolkit's tables of their records.

#include "backend/src/protocol/answer/clip_views.h"

#include "base/src/json/io.h"

namespace backend::protocol::answer
{

// Writes the values by position, without keys, so context must come before value as in
// ContextValueView's field table, which the matching read uses. An empty list gives [].
void ContextValuePairsCodec::write(base::json::Writer& writer, const std::vector<ContextValueView>& values)
{
    writer.begin_array();
    for (const ContextValueView& value : values)
    {
        writer.begin_array();
        base::json::write_value(writer, value.context);
        base::json::write_value(writer, value.value);
        writer.end_array();
    }
    writer.end_array();
}

// The field names and their order come from the json_record overload for ClipView; a change to the
// JSON belongs in that table.
void serialize_clip_view(base::json::Writer& writer, const ClipView& view)
{
    base::json::write_value(writer, view);
}

// Goes through the json_union of ClipCoreView, which writes the tag and then the fields of the
// core it holds.
void serialize_clip_core_view(base::json::Writer& writer, const ClipCoreView& core)
{
    base::json::write_value(writer, core);
}

void serialize_document_properties(base::json::Writer& writer, const DocumentPropertiesView& properties)
{
    base::json::write_value(writer, properties);
}

void serialize_clip_tree_view(base::json::Writer& writer, const ClipTreeView& tree)
{
    base::json::write_value(writer, tree);
}

// Like the other field writers below, this adds one key with its value and neither opens nor
// closes an object, so the caller must have one open.
void serialize_kind_tag_field(base::json::Writer& writer, std::string_view tag)
{
    writer.key("kind");
    writer.string(tag);
}

// Building a FrameRange reuses its table: 100 and 900 give {"start":100,"end":900} under the
// caller's key.
void serialize_frame_range_field(base::json::Writer& writer, base::json::Key key, std::uint32_t start,
                                 std::uint32_t end)
{
    writer.key(key);
    base::json::write_value(writer, FrameRange{start, end});
}

void serialize_load_mode_field(base::json::Writer& writer,
                               const corvane::document::clip::core::audio::LoadMode& mode)
{
    writer.key("load");
    base::json::write_value(writer, mode);
}

void serialize_tree_entry_list_field(base::json::Writer& writer, base::json::Key key,
                                     std::span<const corvane::document::tree::ClipTreeEntry> entries)
{
    // The key is written even when the span is empty, followed by [].
    writer.key(key);
    writer.begin_array();
    for (const auto& entry : entries)
        base::json::write_value(writer, entry);
    writer.end_array();
}

// This is the "inputs" of ClipInfoView, holding InputParamView records; the "inputs" of ClipView
// holds ClipInputView records instead.
void serialize_input_params_field(base::json::Writer& writer,
                                  const IdMap<corvane::document::ClipInputId, InputParamView>& inputs)
{
    writer.key("inputs");
    base::json::write_value(writer, inputs);
}

void serialize_core_input_params_field(base::json::Writer& writer,
                                       const IdMap<corvane::document::CoreInputId, InputParamView>& inputs)
{
    writer.key("core_inputs");
    base::json::write_value(writer, inputs);
}

void serialize_core_input_values_field(
    base::json::Writer& writer,
    const IdMap<corvane::document::CoreInputId, corvane::document::ScalarValue>& values)
{
    // Plain scalar values by identifier, where "core_inputs" holds the full parameter records.
    writer.key("core_input_values");
    base::json::write_value(writer, values);
}

void serialize_instance_views_field(base::json::Writer& writer,
                                    const IdMap<corvane::document::InstanceId, InstanceView>& instances)
{
    writer.key("instances");
    base::json::write_value(writer, instances);
}

} // namespace backend::protocol::answer
