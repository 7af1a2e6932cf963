// The query answer writer: the kind's tag, then its members through the member and view writers, straight
// into the reply's buffer.

#include "backend/src/protocol/answer/query_answer.h"

#include "backend/src/protocol/answer/members.h"
#include "base/src/json/io.h"

namespace backend::protocol::answer
{

namespace
{

using corvane::document::clip::mixer::device::DeviceKind;

// The caller's key: the value, or null.
template <class T>
void serialize_optional_answer_field(base::json::Writer& writer, base::json::Key key,
                                     const std::optional<T>& value)
{
    // The key is written before the value is looked at, so an absent value still leaves its member
    // in place as null. Readers can tell "none" from a name they got wrong, and the member order
    // stays fixed. T needs a JSON form that write_value can find.
    writer.key(key);
    base::json::write_value(writer, value);
}

// Writes one whole member, so the caller must have an object open and must not write the key
// itself. An empty list still gives the key with [], not null; two texts "wav" and "aif" under
// "extensions" give "extensions":["wav","aif"].
void serialize_text_list_field(base::json::Writer& writer, base::json::Key key,
                               std::span<const std::string> texts)
{
    writer.key(key);
    writer.begin_array();
    for (const std::string& text : texts)
        writer.string(text);
    writer.end_array();
}

// Nests the state in its own object under "audio_engine", the same word as the answer's tag. The
// members follow AudioEngineView's declaration order. The error writer brings its own "error" key,
// so no key is written ahead of it, while the stream's numbers go through the optional helper and
// read null when there is no stream.
void serialize_audio_engine_view(base::json::Writer& writer, const AudioEngineView& engine)
{
    writer.key("audio_engine");
    writer.begin_object();
    serialize_active_project(writer, engine.project);
    serialize_u32_field(writer, "voice_count", engine.voice_count);
    serialize_optional_answer_field(writer, "sample_rate", engine.sample_rate);
    serialize_optional_answer_field(writer, "buffer_size", engine.buffer_size);
    serialize_output_device_error(writer, engine.error);
    serialize_optional_answer_field(writer, "pending_sample_rate", engine.pending_sample_rate);
    serialize_asset_check_failure(writer, "load_failures", engine.load_failures);
    writer.end_object();
}

void serialize_document_view(base::json::Writer& writer, const DocumentView& document)
{
    writer.key("document");
    writer.begin_object();
    writer.key("properties");
    serialize_document_properties(writer, document.properties);
    writer.key("tree");
    serialize_clip_tree_view(writer, document.tree);
    writer.key("clips");
    // Clips form an object keyed by clip id rather than an array, so the front end can look one up
    // directly and the views need no order among themselves.
    writer.begin_object();
    for (const auto& [clip, view] : document.clips)
    {
        // The id is spent as the member's key, so the view must follow at once as its value;
        // anything written between the two would break the pairing.
        writer.uuid_key(clip.uuid);
        serialize_clip_view(writer, view);
    }
    writer.end_object();
    writer.end_object();
}

// Turns the variant into an object whose "kind" decides which members follow. A file or an
// unsupported path is the tag alone, as in {"kind":"file"}; a folder adds its tree and the skipped
// entries. The last branch takes whatever the two tests before it did not match, so a new
// alternative needs its own test ahead of it or it would be written as "unsupported".
void serialize_import_target(base::json::Writer& writer, const AudioImportTarget& target)
{
    writer.key("import");
    writer.begin_object();
    if (std::holds_alternative<AudioImportTarget::File>(target.value))
        serialize_kind_tag_field(writer, "file");
    else if (const auto* folder = std::get_if<AudioImportTarget::Folder>(&target.value))
    {
        serialize_kind_tag_field(writer, "folder");
        // Here "folder" is a key, after having been the tag's value:
        // {"kind":"folder","folder":{...},"skipped":[...]}. The key is written here because
        // serialize_audio_folder writes a bare object, which lets the same function serve as an
        // array element for subfolders.
        writer.key("folder");
        serialize_audio_folder(writer, folder->folder);
        writer.key("skipped");
        writer.begin_array();
        for (const SkippedImportPath& skipped : folder->skipped)
        {
            writer.begin_object();
            serialize_text_field(writer, "path", skipped.path);
            serialize_text_field(writer, "reason", skipped.reason);
            writer.end_object();
        }
        writer.end_array();
    }
    else
        serialize_kind_tag_field(writer, "unsupported");
    writer.end_object();
}

// No index or frame position is written: an element's place in the array is all that ties it to
// its stretch of frames. Order must therefore be kept and no element dropped, even one whose
// bounds come out as null.
void serialize_peaks(base::json::Writer& writer, std::span<const PeakRange> peaks)
{
    writer.key("peaks");
    writer.begin_array();
    for (const PeakRange& peak : peaks)
    {
        writer.begin_object();
        writer.key("min");
        writer.f32(peak.min);
        writer.key("max");
        writer.f32(peak.max);
        writer.end_object();
    }
    writer.end_array();
}

// Entries are written in the order given; nothing is sorted or filtered here. A project that is
// not on disk stays in the list with "available" false, so the reader can still show it.
void serialize_recents(base::json::Writer& writer, std::span<const RecentProjectView> recents)
{
    writer.key("recents");
    writer.begin_array();
    for (const RecentProjectView& recent : recents)
    {
        writer.begin_object();
        serialize_path_field(writer, recent.path);
        serialize_text_field(writer, "name", recent.name);
        writer.key("available");
        writer.boolean(recent.available);
        writer.end_object();
    }
    writer.end_array();
}

// The same shape as a recent project without "available".
void serialize_examples(base::json::Writer& writer, std::span<const ExampleProjectView> examples)
{
    writer.key("examples");
    writer.begin_array();
    for (const ExampleProjectView& example : examples)
    {
        writer.begin_object();
        serialize_path_field(writer, example.path);
        serialize_text_field(writer, "name", example.name);
        writer.end_object();
    }
    writer.end_array();
}

void serialize_contexts(base::json::Writer& writer, std::span<const ContextView> contexts)
{
    writer.key("contexts");
    writer.begin_array();
    for (const ContextView& context : contexts)
    {
        writer.begin_object();
        writer.key("context");
        base::json::write_value(writer, context.context);
        // The key is written separately because serialize_input_param_view takes none and supplies
        // the value alone, while the content writer below is handed its key, "source", as an
        // argument.
        writer.key("input");
        serialize_input_param_view(writer, context.input);
        serialize_input_content_field(writer, "source", context.source);
        writer.end_object();
    }
    writer.end_array();
}

void serialize_settings_view(base::json::Writer& writer, const SettingsView& settings)
{
    writer.key("settings");
    writer.begin_object();
    serialize_text_list_field(writer, "default_authors", settings.default_authors);
    // The device is spelled out by hand instead of through the optional helper, since
    // ChosenOutputDevice has no JSON record beside its declaration. Both branches must write
    // exactly one value after this key: the object with id and name, or null for the system's
    // default device.
    writer.key("output_device");
    if (settings.output_device)
    {
        writer.begin_object();
        serialize_text_field(writer, "id", settings.output_device->id);
        serialize_text_field(writer, "name", settings.output_device->name);
        writer.end_object();
    }
    else
        writer.null_value();
    serialize_optional_answer_field(writer, "buffer_size", settings.buffer_size);
    serialize_optional_answer_field(writer, "unsaved_reason", settings.unsaved_reason);
    writer.end_object();
}

// Each device becomes one object, with its rates and sizes copied in the order they arrive. A
// default rate that could not be read is null, while a list with nothing in it is [], as in
// "sample_rate":null,"sample_rates":[44100,48000],"buffer_sizes":[].
void serialize_output_devices(base::json::Writer& writer, std::span<const OutputDeviceInfo> devices)
{
    writer.key("devices");
    writer.begin_array();
    for (const OutputDeviceInfo& device : devices)
    {
        writer.begin_object();
        serialize_text_field(writer, "id", device.id);
        serialize_text_field(writer, "name", device.name);
        serialize_optional_answer_field(writer, "sample_rate", device.sample_rate);
        serialize_u32_list_field(writer, "sample_rates", device.sample_rates);
        serialize_u32_list_field(writer, "buffer_sizes", device.buffer_sizes);
        writer.end_object();
    }
    writer.end_array();
}

// The variant's own "type" sits inside the "content" object, which keeps it apart from the "type"
// of the answer around it. The tag comes first in each branch, then only that alternative's
// members.
void serialize_clipboard_content(base::json::Writer& writer, const ClipboardContentView& content)
{
    writer.key("content");
    writer.begin_object();
    if (std::holds_alternative<ClipboardContentView::Foreign>(content.value))
        serialize_text_field(writer, "type", "foreign");
    else if (const auto* other = std::get_if<ClipboardContentView::OtherFormat>(&content.value))
    {
        serialize_text_field(writer, "type", "other_format");
        serialize_u32_field(writer, "format", other->format);
        serialize_u32_field(writer, "supported", other->supported);
    }
    else if (const auto* unreadable = std::get_if<ClipboardContentView::Unreadable>(&content.value))
    {
        serialize_text_field(writer, "type", "unreadable");
        serialize_text_field(writer, "reason", unreadable->reason);
    }
    else
    {
        // Reached once the other three alternatives are ruled out. std::get throws
        // std::bad_variant_access if the variant holds anything else, so an alternative added
        // without its own branch above ends in an exception instead of being written as devices.
        const auto& devices = std::get<ClipboardContentView::Devices>(content.value);
        serialize_text_field(writer, "type", "devices");
        writer.key("kinds");
        writer.begin_array();
        for (DeviceKind kind : devices.kinds)
            serialize_device_kind(writer, kind);
        writer.end_array();
        // The kinds are listed even when the paste is refused, so the reader can name what was
        // copied along with the reason. Null here means there is no refusal.
        serialize_optional_answer_field(writer, "refusal", devices.refusal);
    }
    writer.end_object();
}

// The members of each kind after its "type".
void write_answer_members(base::json::Writer& writer, const QueryAnswer::AudioEngine& kind)
{
    serialize_audio_engine_view(writer, kind.audio_engine);
}

void write_answer_members(base::json::Writer& writer, const QueryAnswer::Document& kind)
{
    serialize_document_view(writer, kind.document);
    // The same writer serves the Revision kind, so both answers carry this member in the same
    // form.
    serialize_revision(writer, kind.revision);
}

void write_answer_members(base::json::Writer& writer, const QueryAnswer::Revision& kind)
{
    serialize_revision(writer, kind.revision);
}

void write_answer_members(base::json::Writer& writer, const QueryAnswer::ViewState& kind)
{
    // The list is wrapped in an object of its own:
    // {"type":"view_state","view_state":{"expanded_folders":[...]}}.
    writer.key("view_state");
    writer.begin_object();
    serialize_id_list_field(writer, "expanded_folders", kind.expanded_folders);
    writer.end_object();
}

void write_answer_members(base::json::Writer& writer, const QueryAnswer::InputPathName& kind)
{
    serialize_optional_answer_field(writer, "name", kind.name);
}

void write_answer_members(base::json::Writer& writer, const QueryAnswer::AudioImport& kind)
{
    serialize_import_target(writer, kind.import);
}

void write_answer_members(base::json::Writer& writer, const QueryAnswer::AudioPeaks& kind)
{
    serialize_peaks(writer, kind.peaks);
}

void write_answer_members(base::json::Writer& writer, const QueryAnswer::Path& kind)
{
    // This path is already text, unlike the filesystem paths of recents and examples, so it goes
    // through the optional helper and not serialize_path_field.
    serialize_optional_answer_field(writer, "path", kind.path);
}

void write_answer_members(base::json::Writer& writer, const QueryAnswer::DisplayName& kind)
{
    serialize_text_field(writer, "name", kind.name);
}

void write_answer_members(base::json::Writer& writer, const QueryAnswer::Dirty& kind)
{
    writer.key("dirty");
    writer.boolean(kind.dirty);
}

void write_answer_members(base::json::Writer& writer, const QueryAnswer::History& kind)
{
    serialize_history(writer, kind.labels);
}

void write_answer_members(base::json::Writer& writer, const QueryAnswer::Diagnostics& kind)
{
    serialize_diagnostics(writer, kind.diagnostics);
}

void write_answer_members(base::json::Writer& writer, const QueryAnswer::ChannelUpmixes& kind)
{
    serialize_channel_upmixes(writer, kind.upmixes);
}

void write_answer_members(base::json::Writer& writer, const QueryAnswer::ClipContexts& kind)
{
    serialize_clip_contexts(writer, kind.contexts);
}

void write_answer_members(base::json::Writer& writer, const QueryAnswer::ClipTimings& kind)
{
    serialize_clip_timings(writer, kind.timings);
}

void write_answer_members(base::json::Writer& writer, const QueryAnswer::HandedTempo& kind)
{
    // TempoRange is an alias of TempoRangeView, so a change to that type's JSON form changes this
    // answer too.
    serialize_optional_answer_field(writer, "tempo", kind.tempo);
}

void write_answer_members(base::json::Writer& writer, const QueryAnswer::FailedAssetScans& kind)
{
    serialize_failed_asset_scans(writer, kind.assets);
}

void write_answer_members(base::json::Writer& writer, const QueryAnswer::Recents& kind)
{
    serialize_recents(writer, kind.recents);
}

void write_answer_members(base::json::Writer& writer, const QueryAnswer::Examples& kind)
{
    serialize_examples(writer, kind.examples);
}

void write_answer_members(base::json::Writer& writer, const QueryAnswer::DistributionChannel& kind)
{
    // The value is the enum's bare name from its json_enum, for example
    // {"type":"distribution_channel","channel":"stable"}.
    serialize_optional_answer_field(writer, "channel", kind.channel);
}

void write_answer_members(base::json::Writer& writer, const QueryAnswer::VessikVersion& kind)
{
    serialize_text_field(writer, "version", kind.version);
}

void write_answer_members(base::json::Writer& writer, const QueryAnswer::AudioExtensions& kind)
{
    serialize_text_list_field(writer, "extensions", kind.extensions);
}

void write_answer_members(base::json::Writer& writer, const QueryAnswer::Contexts& kind)
{
    serialize_contexts(writer, kind.contexts);
}

void write_answer_members(base::json::Writer& writer, const QueryAnswer::Settings& kind)
{
    serialize_settings_view(writer, kind.settings);
}

void write_answer_members(base::json::Writer& writer, const QueryAnswer::OutputDevices& kind)
{
    serialize_output_devices(writer, kind.devices);
    // The device objects carry no mark for the default one; this member beside the list is what
    // tells the reader, and it is null when there is none to report.
    serialize_optional_answer_field(writer, "default_device", kind.default_device);
}

void write_answer_members(base::json::Writer& writer, const QueryAnswer::ClipboardText& kind)
{
    serialize_text_field(writer, "text", kind.text);
}

void write_answer_members(base::json::Writer& writer, const QueryAnswer::ClipboardContent& kind)
{
    serialize_clipboard_content(writer, kind.content);
}

} // namespace

// Opens the one object that holds the whole answer and lets the variant's current alternative pick
// the members. The member writers add to this open object and must not close it; those that nest
// open and close their own inside it.
void serialize_query_answer(base::json::Writer& writer, const QueryAnswer& answer)
{
    writer.begin_object();
    std::visit(
        [&](const auto& kind)
        {
            // The tag goes first and comes from the kind's own type, so the name and the members
            // after it cannot disagree. For a Dirty answer holding true the result is
            // {"type":"dirty","dirty":true}.
            serialize_text_field(writer, "type", kind.tag);
            // The overload is chosen at compile time for each alternative of the variant. A new
            // kind therefore needs a tag and a write_answer_members overload declared above this
            // function, or the visit does not compile.
            write_answer_members(writer, kind);
        },
        answer.value);
    writer.end_object();
}

// Recurses depth first: each subfolder is written whole before this folder's own files, and a
// folder without subfolders ends the descent with "folders":[]. A folder "kit" holding "kick.wav"
// and a subfolder "hats" with "h.wav" gives
// {"name":"kit","folders":[{"name":"hats","folders":[],"files":["h.wav"]}],"files":["kick.wav"]}.
void serialize_audio_folder(base::json::Writer& writer, const AudioFolder& folder)
{
    writer.begin_object();
    serialize_text_field(writer, "name", folder.name);
    writer.key("folders");
    writer.begin_array();
    for (const AudioFolder& subfolder : folder.folders)
        serialize_audio_folder(writer, subfolder);
    writer.end_array();
    serialize_text_list_field(writer, "files", folder.files);
    writer.end_object();
}

// The counterpart of the text list helper for numbers, with the same shape: one member, and []
// when there are no values.
void serialize_u32_list_field(base::json::Writer& writer, base::json::Key key,
                              std::span<const std::uint32_t> values)
{
    writer.key(key);
    writer.begin_array();
    for (std::uint32_t value : values)
        writer.unsigned_integer(value);
    writer.end_array();
}

// Writes a member, not a whole object, so the caller must have an object open. Both labels are
// present even with nothing to undo or redo: "labels":{"undo":null,"redo":null}. A change here
// reaches the history event as well as the query's answer.
void serialize_history(base::json::Writer& writer, const UndoLabels& labels)
{
    writer.key("labels");
    writer.begin_object();
    serialize_optional_answer_field(writer, "undo", labels.undo);
    serialize_optional_answer_field(writer, "redo", labels.redo);
    writer.end_object();
}

} // namespace backend::protocol::answer
