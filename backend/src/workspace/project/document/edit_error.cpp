// The catalogue of edit refusals: each variant's name, text and field, in declaration order.

#include "backend/src/workspace/project/document/edit_error.h"

#include "base/src/stop.h"
#include "corvane/src/document/debug_text.h"

#include <array>
#include <string_view>
#include <vector>

namespace backend::workspace::project::document
{

namespace
{

// Where the alternatives of EditError::Detail stand.
enum DetailIndex : std::size_t
{
    // These numbers must equal the alternatives' positions in EditError::Detail: the constructor
    // compares them with the variant's index, and cause() passes them to std::get. Adding or
    // moving an alternative means changing both lists alike. This first one is 0, the index of a
    // default-made detail.
    no_detail,
    text_detail,
    context_detail,
    body_length_detail,
    asset_read_detail,
    tree_insert_detail,
    tree_move_detail,
    remove_folder_detail,
    clip_insert_detail,
    input_setting_detail,
    index_detail,
    wrong_kind_detail,
    input_path_detail,
    source_detail,
    channel_source_detail,
    asset_id_detail,
    clip_id_detail,
    folder_id_detail,
    note_id_detail,
    step_id_detail,
    channel_id_detail,
    modulator_id_detail,
    input_id_detail,
    instance_id_detail,
    lane_id_detail,
};

// What one error kind needs for its message, its debug form and the check of its detail. A row
// belongs to a kind by position alone.
struct EditErrorRow
{
    // Used in the debug form, not in the message.
    std::string_view name;
    // "{}" stands for each value, in order.
    std::string_view text;
    // The one field a record variant names; empty for tuples, bare names and the fixed field lists.
    std::string_view field;
    // The alternative a refusal of this kind must hold; the EditError constructor enforces it.
    DetailIndex detail;
};

// Rows must follow the order of EditErrorKind, because row_of indexes by the enum's number. One
// row too many fails to compile, but one too few leaves an empty row at the end. The placeholders
// in a text should match the number of strings DetailTexts gives for that detail, such as two for
// an index past the end.
constexpr std::array<EditErrorRow, edit_error_kind_count> edit_error_rows = {{
    {"InvalidTimestamps", "Invalid timestamps: {}", "message", text_detail},
    {"ContextValue", "{}", "", context_detail},
    {"NegativeBodyLength", "{}", "", body_length_detail},
    {"AssetImport", "Failed to import asset", "", asset_read_detail},
    {"AssetNotFound", "Asset not found: {}", "id", asset_id_detail},
    {"ClipNotFound", "Clip not found: {}", "id", clip_id_detail},
    {"ClipNotPlaced", "Clip {} has no place in the clip tree", "id", clip_id_detail},
    {"TreeInsertion", "Failed to insert into the clip tree: {}", "", tree_insert_detail},
    {"TreeMove", "Failed to move in the clip tree: {}", "", tree_move_detail},
    {"RemoveFolder", "Failed to remove a folder: {}", "", remove_folder_detail},
    {"FolderNotFound", "Folder not found: {}", "id", folder_id_detail},
    {"ClipInsertion", "Failed to insert clip: {}", "", clip_insert_detail},
    {"StepIndexOutOfRange", "Step index {} is past the end of a channel with {} steps", "", index_detail},
    {"OutputIndexOutOfRange", "Output index {} is past the end of a mixer with {} outputs", "", index_detail},
    {"MappingTypeMismatch", "Mapping type mismatch: cannot connect to target", "", no_detail},
    {"TargetNotModulatable", "This parameter does not accept modulation", "", no_detail},
    {"InvalidValue", "Invalid value type for target", "", no_detail},
    {"InputSettingRefused", "Input setting refused: {}", "", input_setting_detail},
    {"BaseNotAnInput", "Only a clip input or a context can drive an input's base", "", no_detail},
    {"AlreadyConnected", "This source is already connected to that input", "", no_detail},
    {"ConnectionIndexOutOfRange", "Connection index {} is past the end of an input with {} sources", "",
     index_detail},
    {"ValueRequired", "Input target {} always holds a value", "target", input_path_detail},
    {"ConnectionNotFound", "The {} is not connected to that input", "", source_detail},
    {"SourceNotFound", "The {} is not in the clip", "", source_detail},
    {"NoteNotFound", "Note not found: {}", "note", note_id_detail},
    {"NoteAlreadyExists", "Note already exists: {}", "note", note_id_detail},
    {"ChannelIndexOutOfRange", "Channel index {} is past the end of a mixer with {} channels", "",
     index_detail},
    {"StepAlreadyExists", "Step already exists: {}", "step", step_id_detail},
    {"ChannelAlreadyExists", "Channel already exists: {}", "channel", channel_id_detail},
    {"ChannelNotFound", "Channel not found: {}", "channel", channel_id_detail},
    {"ChannelIsOutput", "Channel is still an output: {}", "channel", channel_id_detail},
    {"StepNotFound", "Step not found: {}", "step", step_id_detail},
    {"AssetAlreadyExists", "Asset already exists: {}", "id", asset_id_detail},
    {"WrongClipKind", "Clip {} is {}, not {}", "", wrong_kind_detail},
    {"ModulatorNotFound", "Modulator not found: {}", "modulator", modulator_id_detail},
    {"ModulatorAlreadyExists", "Modulator already exists: {}", "modulator", modulator_id_detail},
    {"ModulatorIndexOutOfRange", "Modulator index {} is past the end of a patch with {} modulators", "",
     index_detail},
    {"InputNotFound", "Input not found: {}", "input", input_id_detail},
    {"InputAlreadyExists", "Input already exists: {}", "input", input_id_detail},
    {"InputIndexOutOfRange", "Input index {} is past the end of a clip with {} inputs", "", index_detail},
    {"InstanceNotFound", "Instance not found: {}", "instance", instance_id_detail},
    {"LaneNotFound", "Lane not found: {}", "lane", lane_id_detail},
    {"LaneAlreadyExists", "Lane already exists: {}", "lane", lane_id_detail},
    {"LaneIndexOutOfRange", "Lane index {} is past the end of a timeline with {} lanes", "", index_detail},
    {"InstanceAlreadyExists", "Instance already exists: {}", "instance", instance_id_detail},
    {"InstanceIndexOutOfRange", "Instance index {} is past the end of a clip with {} instances", "",
     index_detail},
    {"TargetNotFound", "Input target not found: {}", "target", input_path_detail},
    {"ChildClipNotFound", "Child clip not found: {}", "clip", clip_id_detail},
    {"ChannelSourceNotFound", "Channel source not found: {}", "channel_source", channel_source_detail},
}};

const EditErrorRow& row_of(EditErrorKind kind)
{
    // The index is not bounds-checked, so the kind must be a declared one with a row.
    return edit_error_rows[static_cast<std::size_t>(kind)];
}

// The display texts of the detail, in the order its template takes them.
struct DetailTexts
{
    std::vector<std::string> operator()(std::monostate) const { return {}; }
    std::vector<std::string> operator()(const std::string& text) const { return {text}; }
    std::vector<std::string> operator()(const cd::ContextValuesError& error) const
    {
        return {error.message()};
    }
    std::vector<std::string> operator()(const cd::clip::core::timeline::NegativeBodyLength& error) const
    {
        return {error.message()};
    }
    // Gives no text, in keeping with a template that has no placeholder. The message therefore
    // doesn't say what went wrong in the read; cause() carries that.
    std::vector<std::string> operator()(const AssetReadError&) const { return {}; }
    std::vector<std::string> operator()(cd::tree::TreeInsertError error) const
    {
        return {std::string(message(error))};
    }
    std::vector<std::string> operator()(cd::tree::TreeMoveError error) const
    {
        return {std::string(message(error))};
    }
    std::vector<std::string> operator()(cd::tree::TreeRemoveFolderError error) const
    {
        return {std::string(message(error))};
    }
    std::vector<std::string> operator()(const cd::ClipInsertError& error) const
    {
        return {std::string(error.message())};
    }
    std::vector<std::string> operator()(cd::clip::inputs::InputSettingError error) const
    {
        return {message(error)};
    }
    std::vector<std::string> operator()(const EditError::IndexPastEnd& past) const
    {
        // Index first, then length: index 7 with length 4 gives "Step index 7 is past the end of a
        // channel with 4 steps".
        return {std::to_string(past.index), std::to_string(past.len)};
    }
    std::vector<std::string> operator()(const EditError::WrongKind& wrong) const
    {
        // The actual kind comes before the expected one, to suit "Clip {} is {}, not {}". The
        // debug form below lists them the other way round.
        return {wrong.clip.to_string(), std::string(variant_name(wrong.actual)),
                std::string(variant_name(wrong.expected))};
    }
    std::vector<std::string> operator()(const cd::InputPath& target) const
    {
        return {cd::debug_text(target)};
    }
    std::vector<std::string> operator()(const cd::Source& source) const { return {text(source)}; }
    std::vector<std::string> operator()(const cd::clip::mixer::ChannelSource& source) const
    {
        return {cd::debug_text(source)};
    }
    // Serves the id types. The overloads above win for their own types, since a non-template is
    // preferred on an equal match. A new detail type without to_string() needs its own overload to
    // compile.
    template <class Id> std::vector<std::string> operator()(const Id& id) const { return {id.to_string()}; }
};

// Puts the values into the placeholders from left to right. With "Note not found: {}" and the
// value n1, the loop adds "Note not found: " and n1, then finds no further placeholder and ends
// with the empty rest.
std::string fill(std::string_view text, const std::vector<std::string>& values)
{
    std::string out;
    std::size_t next = 0;
    for (;;)
    {
        // The search covers just the template text still to be copied, so a "{}" inside an
        // inserted value, such as a message with user text, is not filled.
        std::size_t at = text.find("{}");
        // Stops when either side runs out. Placeholders left over stay in the output as they are,
        // and surplus values are dropped.
        if (at == std::string_view::npos || next == values.size())
            break;
        out += text.substr(0, at);
        out += values[next++];
        // Skips the text copied so far and the two characters of the placeholder.
        text.remove_prefix(at + 2);
    }
    out += text;
    return out;
}

// The detail as the one field or the tuple member of the variant's form.
struct DetailForm
{
    // Both members are references, so the form must not outlive the writer and the row;
    // write_debug uses it within a single expression.
    cd::DebugWriter& writer;
    const EditErrorRow& row;

    void operator()(std::monostate) const { writer.unit(row.name); }
    void operator()(const std::string& text) const
    {
        // Writes a record without looking whether the row names a field, so a row with a text
        // detail must name one, as InvalidTimestamps does with "message".
        writer.record(row.name).field(row.field, std::string_view(text)).finish();
    }
    void operator()(const EditError::IndexPastEnd& past) const
    {
        // The two field names are fixed here, which is why rows with an index detail leave their
        // own field empty.
        writer.record(row.name).field("index", past.index).field("len", past.len).finish();
    }
    void operator()(const EditError::WrongKind& wrong) const
    {
        writer.record(row.name)
            .field("clip", wrong.clip)
            .field("expected", wrong.expected)
            .field("actual", wrong.actual)
            .finish();
    }
    template <class T> void operator()(const T& value) const
    {
        // The row decides the form: AssetNotFound names "id" and becomes a record with that field,
        // while TreeMove names none and becomes a tuple around its error.
        if (row.field.empty())
            writer.tuple(row.name).field(value).finish();
        else
            writer.record(row.name).field(row.field, value).finish();
    }
};

} // namespace

AssetReadError::Cause AssetReadError::cause() const
{
    if (const auto* audio = std::get_if<Audio>(&value))
        return audio->error;
    // Reached when the value is not Audio. std::get throws if it is not Io either, so a further
    // alternative would need its own branch here and in write_debug.
    return std::get<Io>(value).error;
}

void write_debug(cd::DebugWriter& writer, const AssetReadError& error)
{
    if (const auto* audio = std::get_if<AssetReadError::Audio>(&error.value))
        writer.tuple("Audio").field(audio->error).finish();
    else
        writer.tuple("Io").field(std::get<AssetReadError::Io>(error.value).error).finish();
}

// The kind and its detail are given separately, so their match is checked at run time.
// AssetNotFound with an asset id passes; AssetNotFound with the default detail has index 0 and
// fails the check.
EditError::EditError(EditErrorKind kind, Detail detail) : kind_(kind), detail_(std::move(detail))
{
    // Reads the member and not the parameter, which has been moved from by now.
    base::check(detail_.index() == row_of(kind).detail,
                "backend::workspace::project::document: an edit refusal holds another detail than its kind");
}

std::string EditError::message() const
{
    // The visitor turns the detail into strings in template order, and the constructor's check
    // ensures that the detail is the one this row expects.
    return fill(row_of(kind_).text, std::visit(DetailTexts{}, detail_));
}

// Answers the underlying error for the six details listed, and none for the rest. A context value
// error is among the rest, although its own message makes up the whole text. Each std::get is sure
// to succeed, as its case has just matched the variant's index.
std::optional<EditError::Cause> EditError::cause() const
{
    switch (detail_.index())
    {
    case body_length_detail:
        return std::get<body_length_detail>(detail_);
    case asset_read_detail:
        return std::get<asset_read_detail>(detail_);
    case tree_insert_detail:
        return std::get<tree_insert_detail>(detail_);
    case tree_move_detail:
        return std::get<tree_move_detail>(detail_);
    case remove_folder_detail:
        return std::get<remove_folder_detail>(detail_);
    case clip_insert_detail:
        return std::get<clip_insert_detail>(detail_);
    // A detail added to the enum lands here without a compile error, so one that wraps another
    // error needs its own case above to be reported.
    default:
        return std::nullopt;
    }
}

void write_debug(cd::DebugWriter& writer, const EditError& error)
{
    // The row supplies the name and the field, and the detail's type picks the overload that
    // writes them.
    std::visit(DetailForm{writer, row_of(error.kind())}, error.detail());
}

} // namespace backend::workspace::project::document
