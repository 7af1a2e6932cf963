/*
 * Defines plain records with member-wise equality and, for each, a constexpr table that ties its
 * members to JSON names. The toolkit's write_value works from these tables, so the record and its
 * table must change together. ClipView gathers what one clip needs, and its parts refer to each
 * other by identifier: a core names instances and core inputs whose details sit in maps elsewhere
 * in the view. Small codecs step in where the JSON form differs from the document's type. Value
 * writers emit a whole value, while member writers add a key and value to an object already open.
 */
#pragma once
// How the front end sees a project: the document's properties, its clip tree and one view per clip (its
// core, inputs, instances, mixer, devices, modulators and connections). The mapping builds these records from
// the document; they hold the document's own values where it has them and are written straight into the
// reply's buffer. Records own their texts and lists; writers keep no state. Any thread.

#include "backend/src/protocol/answer/id_map.h"
#include "backend/src/protocol/answer/mixer_views.h"
#include "backend/src/protocol/answer/value_views.h"
#include "backend/src/protocol/request/clip_values.h"
#include "backend/src/protocol/request/model_codecs.h"
#include "base/src/json/union.h"
#include "base/src/json/writer.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/context/context_kind.h"
#include "corvane/src/document/clip/core/audio/audio_core.h"
#include "corvane/src/document/clip/core/choice/choice_core.h"
#include "corvane/src/document/clip/core/loop/loop_core.h"
#include "corvane/src/document/clip/core/notes/notes_core.h"
#include "corvane/src/document/data_type/channel_type.h"
#include "corvane/src/document/text_id.h"
#include "corvane/src/document/tree/clip_tree_entry.h"
#include "corvane/src/document/uuid_id.h"
#include "corvane/src/document/value_kind.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace backend::protocol::answer
{

// The seven kinds of clip core in the order the views list them (the document's own order differs).
enum class ClipCoreKind : std::uint8_t
{
    // The numbers 0 to 6 are also the positions in ClipCoreView's variant, and the name lists in
    // json_enum and json_union follow them. A new or moved kind has to be changed in all of these
    // places.
    audio,
    stack,
    choice,
    sequence,
    loop,
    notes,
    timeline,
};

// Frame positions in the asset.
struct FrameRange
{
    std::uint32_t start = 0;
    std::uint32_t end = 0;

    friend bool operator==(const FrameRange&, const FrameRange&) = default;
};

// The audio facts the asset registry recorded at import.
struct AudioShapeView
{
    // These zeros are only starting values; missing audio facts are expressed by an empty
    // AudioCoreView::shape, not by a zeroed record.
    std::uint32_t rate = 0;
    corvane::document::data_type::ChannelLayout channels = corvane::document::data_type::ChannelLayout::mono;
    std::uint32_t frames = 0;

    friend bool operator==(const AudioShapeView&, const AudioShapeView&) = default;
};

// The two ranges together give the head and tail: with range 100 to 1000 and body 200 to 900, the
// head is the 100 frames before the body and the tail the 100 after it.
struct AudioCoreView
{
    corvane::document::AssetId asset;
    // Head start to tail end.
    FrameRange range;
    // Body start to tail start.
    FrameRange body;
    // None when the registry holds no audio facts for the asset.
    std::optional<AudioShapeView> shape;
    // 64 hexadecimal digits; none when the registry holds none.
    std::optional<std::string> content_hash;
    // The document's own type, written without a codec named here, so its JSON form is not set by
    // this record.
    corvane::document::clip::core::audio::LoadMode load;

    friend bool operator==(const AudioCoreView&, const AudioCoreView&) = default;
};

// Both members are identifiers to look up: the instance in ClipView::instances, the input in
// ClipInfoView's core_inputs and core_input_values.
struct StackLayerView
{
    corvane::document::InstanceId instance;
    // The core input that switches the layer on and off.
    corvane::document::CoreInputId enabled_input;

    friend bool operator==(const StackLayerView&, const StackLayerView&) = default;
};

// Layer order counts for equality, as the vectors are compared element by element.
struct StackCoreView
{
    std::vector<StackLayerView> layers;

    friend bool operator==(const StackCoreView&, const StackCoreView&) = default;
};

// Holds no weight itself; the number, where the clip sets one, is in
// ClipInfoView::core_input_values under weight_input.
struct ChoiceOptionView
{
    corvane::document::InstanceId instance;
    // The core input that carries the option's weight.
    corvane::document::CoreInputId weight_input;

    friend bool operator==(const ChoiceOptionView&, const ChoiceOptionView&) = default;
};

struct ChoiceCoreView
{
    std::vector<ChoiceOptionView> options;
    // Written without the random mode's seed; read back with seed 0.
    corvane::document::clip::core::choice::ChoiceMode mode;

    friend bool operator==(const ChoiceCoreView&, const ChoiceCoreView&) = default;
};

// A stage has no settings of its own here, so the list holds bare instance identifiers, and its
// order is the order of the stages.
struct SequenceCoreView
{
    std::vector<corvane::document::InstanceId> stages;

    friend bool operator==(const SequenceCoreView&, const SequenceCoreView&) = default;
};

struct LoopCoreView
{
    // May be empty, so a reader cannot count on a loop core naming an instance.
    std::optional<corvane::document::InstanceId> child;
    corvane::document::clip::core::loop::LoopMode mode =
        corvane::document::clip::core::loop::LoopMode::forever;

    friend bool operator==(const LoopCoreView&, const LoopCoreView&) = default;
};

// Positions and lengths in beats.
struct NoteView
{
    corvane::document::clip::core::notes::NoteId id;
    double start_beats = 0.0;
    double length_beats = 0.0;
    // A float, so a fractional pitch fits, unlike the whole pitch numbers of the note activity
    // cells.
    float pitch = 0.0f;
    float velocity = 0.0f;

    friend bool operator==(const NoteView&, const NoteView&) = default;
};

// Equality compares the notes in list order. Since that order is not defined, two views of the
// same notes can compare unequal when their lists were filled differently.
struct NotesCoreView
{
    // In no defined order.
    std::vector<NoteView> notes;
    double body_length = 0.0;

    friend bool operator==(const NotesCoreView&, const NotesCoreView&) = default;
};

// Pairs an instance with its place on the lane; what the instance plays is found under the same
// identifier in ClipView::instances.
struct TimelineItemView
{
    corvane::document::InstanceId instance;
    // Beats.
    double position = 0.0;

    friend bool operator==(const TimelineItemView&, const TimelineItemView&) = default;
};

struct LaneView
{
    // Carried inside the record because the lanes travel as an array, which has no keys to hold
    // identifiers.
    corvane::document::LaneId id;
    // None and an empty text are different values here, and equality keeps them apart.
    std::optional<std::string> name;
    // In no defined order.
    std::vector<TimelineItemView> items;

    friend bool operator==(const LaneView&, const LaneView&) = default;
};

// The lane order is meaningful and the order of items within a lane is not, yet equality is
// sensitive to both.
struct TimelineCoreView
{
    // In lane order.
    std::vector<LaneView> lanes;
    double body_length = 0.0;

    friend bool operator==(const TimelineCoreView&, const TimelineCoreView&) = default;
};

// Tagged by "kind", the alternatives in the order of ClipCoreKind.
struct ClipCoreView : std::variant<AudioCoreView, StackCoreView, ChoiceCoreView, SequenceCoreView,
                                   LoopCoreView, NotesCoreView, TimelineCoreView>
{
    using variant::variant;

    // The cast holds only while the variant's alternatives and ClipCoreKind are in the same order:
    // a LoopCoreView sits at index 4, which is ClipCoreKind::loop. A default-constructed view
    // holds an AudioCoreView and so answers audio.
    ClipCoreKind kind() const noexcept { return static_cast<ClipCoreKind>(index()); }
};

// One context value the document or an instance sets; the context is always the tempo.
struct ContextValueView
{
    corvane::document::clip::context::ContextKind context =
        corvane::document::clip::context::ContextKind::tempo;
    // A starting value that lets the record be default-constructed, as
    // ContextValuePairsCodec::read does before it fills each element.
    corvane::document::ScalarValue value = corvane::document::ScalarValue::boolean(false);

    friend bool operator==(const ContextValueView&, const ContextValueView&) = default;
};

// The instance's own identifier is not in the record; it is the key under which
// ClipView::instances holds it.
struct InstanceView
{
    // The clip the instance plays.
    corvane::document::ClipId clip;
    // The values the instance sets on the played clip's inputs.
    IdMap<corvane::document::ClipInputId, corvane::document::ScalarValue> input_values;
    // Written as [context, value] pairs.
    std::vector<ContextValueView> context_values;

    friend bool operator==(const InstanceView&, const InstanceView&) = default;
};

// A declared input of the clip.
struct ClipInputView
{
    // The input's identifier is the map key in ClipView::inputs, so a view taken out of the map no
    // longer says which input it is.
    std::optional<std::string> name;
    std::string description;
    InputContentView content;

    friend bool operator==(const ClipInputView&, const ClipInputView&) = default;
};

// The clip's own properties and the inputs an instance of it can set.
struct ClipInfoView
{
    std::optional<std::string> name;
    std::string description;
    corvane::document::clip::ClipColor color;
    // Written as "public"; the member needs another name because that word is a C++ keyword.
    bool is_public = false;
    // Uses the same names as the core's tag, so the kind can be read from the clip's properties
    // without looking into the core.
    ClipCoreKind kind = ClipCoreKind::audio;
    // The order of the inputs travels in this list, so readers need not rely on the order of the
    // map's entries.
    std::vector<corvane::document::ClipInputId> inputs_order;
    IdMap<corvane::document::ClipInputId, InputParamView> inputs;
    // The inputs the core declares.
    IdMap<corvane::document::CoreInputId, InputParamView> core_inputs;
    // The values the clip sets on its core inputs.
    IdMap<corvane::document::CoreInputId, corvane::document::ScalarValue> core_input_values;
    ConnectionsView connections;
    // Only the identifiers; the records behind them are in ClipView::instances.
    std::vector<corvane::document::InstanceId> instances;

    friend bool operator==(const ClipInfoView&, const ClipInfoView&) = default;
};

// The patch's modulator order.
struct PatchView
{
    // The list gives the order and ClipView::modulators the contents, joined by identifier.
    std::vector<corvane::document::ModulatorId> modulators;

    friend bool operator==(const PatchView&, const PatchView&) = default;
};

// One reply's worth of a clip. The maps sit at this level, and the lists in the clip, patch and
// core parts point into them by identifier.
struct ClipView
{
    ClipInfoView clip;
    ClipCoreView core;
    // Same key type as clip.inputs but another record: here the declaration with its content,
    // there the parameter an instance can set.
    IdMap<corvane::document::ClipInputId, ClipInputView> inputs;
    PatchView patch;
    IdMap<corvane::document::ModulatorId, ModulatorView> modulators;
    MixerView mixer;
    IdMap<corvane::document::ChannelId, ChannelView> channels;
    IdMap<corvane::document::InstanceId, InstanceView> instances;

    friend bool operator==(const ClipView&, const ClipView&) = default;
};

struct DocumentPropertiesView
{
    std::string name;
    std::vector<std::string> authors;
    std::string description;
    // Zero until the mapping fills it in; the record itself gives no sign that it is unset.
    std::uint32_t sample_rate = 0;
    // In the document's key order; written as {"context":…,"value":…} objects.
    std::vector<ContextValueView> context_values;

    friend bool operator==(const DocumentPropertiesView&, const DocumentPropertiesView&) = default;
};

// Children are entries rather than nested FolderView records, so the depth of the tree does not
// show up as nesting in the JSON.
struct FolderView
{
    std::string name;
    std::vector<corvane::document::tree::ClipTreeEntry> children;

    friend bool operator==(const FolderView&, const FolderView&) = default;
};

// To rebuild the tree, start at top_level and look up each folder entry in folders by its
// identifier. Because the map also holds nested folders, its keys alone do not tell which are at
// the top.
struct ClipTreeView
{
    // Every folder, nested or not.
    IdMap<corvane::document::FolderId, FolderView> folders;
    std::vector<corvane::document::tree::ClipTreeEntry> top_level;

    friend bool operator==(const ClipTreeView&, const ClipTreeView&) = default;
};

// The document's clip colour and choice mode in the request's form; the random mode's seed is the engine's
// business and stays out of the view.
struct ClipColorCodec
{
    template <class Source>
    static base::Result<void> read(Source& source, corvane::document::clip::ClipColor& out)
    {
        // Read into a temporary in the request's form first, so a failed read returns before the
        // caller's colour is touched. After that only palette_index is assigned.
        request::ClipColor color;
        BASE_JSON_TRY(base::json::Codec<request::ClipColor>::read(source, color));
        out.palette_index = color.palette_index;
        return {};
    }
    static void write(base::json::Writer& writer, const corvane::document::clip::ClipColor& color)
    {
        // Writing through the request's type keeps both directions in one form: a colour goes out
        // just as a request would send it.
        base::json::Codec<request::ClipColor>::write(writer, request::ClipColor{color.palette_index});
    }
};

struct ChoiceModeCodec
{
    using Mode = corvane::document::clip::core::choice::ChoiceMode;

    template <class Source> static base::Result<void> read(Source& source, Mode& out)
    {
        request::wire::ChoiceMode mode;
        // A failure returns here, before out has been changed.
        BASE_JSON_TRY(base::json::Codec<request::wire::ChoiceMode>::read(source, mode));
        // Alternative 0 of the wire type is the selection mode and any other accepted one is
        // random, so this line depends on the order of that type's alternatives.
        if (mode.index() == 0)
            out.value = Mode::Selection{};
        else
            out.value = Mode::Random{0};
        return {};
    }
    static void write(base::json::Writer& writer, const Mode& mode)
    {
        // Only the choice between random and selection goes out: a random mode with seed 7 is
        // written as random and reads back with seed 0.
        base::json::Codec<request::wire::ChoiceMode>::write(
            writer, request::wire::to_wire<request::wire::ChoiceMode>(
                        mode.is_random() ? request::ChoiceMode::random : request::ChoiceMode::selection));
    }
};

// An instance's context values as [context, value] arrays (the record's array form).
struct ContextValuePairsCodec
{
    // Only declared here, because the body uses the record table of ContextValueView, and the
    // json_record behind that table comes further down.
    template <class Source>
    static base::Result<void> read(Source& source, std::vector<ContextValueView>& out);
    static void write(base::json::Writer& writer, const std::vector<ContextValueView>& values);
};

// The names are matched to the enumerators by position: the third, "choice", belongs to value 2.
// Swapping two names would compile and silently change the JSON.
constexpr auto json_enum(std::type_identity<ClipCoreKind>)
{
    return base::json::plain_enum<ClipCoreKind>("audio", "stack", "choice", "sequence", "loop", "notes",
                                                "timeline");
}

// The texts are the JSON keys and are independent of the member names, so renaming a member leaves
// the JSON alone while changing a text breaks its readers.
constexpr auto json_record(std::type_identity<FrameRange>)
{
    using base::json::field;
    return base::json::record<FrameRange>("FrameRange", field<&FrameRange::start>("start"),
                                          field<&FrameRange::end>("end"));
}

constexpr auto json_record(std::type_identity<AudioShapeView>)
{
    using base::json::field;
    using R = AudioShapeView;
    return base::json::record<R>("AudioShapeView", field<&R::rate>("rate"), field<&R::channels>("channels"),
                                 field<&R::frames>("frames"));
}

// The record is called "Audio", without the "View" of the type, as are the other six cores in
// their own style; this name is separate from the lower-case tag "audio" that goes into the JSON.
constexpr auto json_record(std::type_identity<AudioCoreView>)
{
    using base::json::field;
    using R = AudioCoreView;
    return base::json::record<R>("Audio", field<&R::asset>("asset"), field<&R::range>("range"),
                                 field<&R::body>("body"), field<&R::shape>("shape"),
                                 field<&R::content_hash>("content_hash"), field<&R::load>("load"));
}

constexpr auto json_record(std::type_identity<StackLayerView>)
{
    using base::json::field;
    return base::json::record<StackLayerView>("StackLayer", field<&StackLayerView::instance>("instance"),
                                              field<&StackLayerView::enabled_input>("enabled_input"));
}

// A single field still makes an object, {"layers":[…]}, which leaves room for the union's "kind"
// beside it.
constexpr auto json_record(std::type_identity<StackCoreView>)
{
    return base::json::record<StackCoreView>("Stack", base::json::field<&StackCoreView::layers>("layers"));
}

constexpr auto json_record(std::type_identity<ChoiceOptionView>)
{
    using base::json::field;
    return base::json::record<ChoiceOptionView>("ChoiceOption",
                                                field<&ChoiceOptionView::instance>("instance"),
                                                field<&ChoiceOptionView::weight_input>("weight_input"));
}

// The mode names ChoiceModeCodec, which is what keeps the random seed out of the JSON.
constexpr auto json_record(std::type_identity<ChoiceCoreView>)
{
    using base::json::field;
    return base::json::record<ChoiceCoreView>("Choice", field<&ChoiceCoreView::options>("options"),
                                              field<&ChoiceCoreView::mode, ChoiceModeCodec>("mode"));
}

constexpr auto json_record(std::type_identity<SequenceCoreView>)
{
    return base::json::record<SequenceCoreView>("Sequence",
                                                base::json::field<&SequenceCoreView::stages>("stages"));
}

constexpr auto json_record(std::type_identity<LoopCoreView>)
{
    using base::json::field;
    return base::json::record<LoopCoreView>("Loop", field<&LoopCoreView::child>("child"),
                                            field<&LoopCoreView::mode>("mode"));
}

// The keys carry the unit in "start_beats" and "length_beats", whereas a TimelineItem's "position"
// is in beats without saying so.
constexpr auto json_record(std::type_identity<NoteView>)
{
    using base::json::field;
    using R = NoteView;
    return base::json::record<R>("NoteView", field<&R::id>("id"), field<&R::start_beats>("start_beats"),
                                 field<&R::length_beats>("length_beats"), field<&R::pitch>("pitch"),
                                 field<&R::velocity>("velocity"));
}

constexpr auto json_record(std::type_identity<NotesCoreView>)
{
    using base::json::field;
    return base::json::record<NotesCoreView>("Notes", field<&NotesCoreView::notes>("notes"),
                                             field<&NotesCoreView::body_length>("body_length"));
}

constexpr auto json_record(std::type_identity<TimelineItemView>)
{
    using base::json::field;
    return base::json::record<TimelineItemView>("TimelineItem",
                                                field<&TimelineItemView::instance>("instance"),
                                                field<&TimelineItemView::position>("position"));
}

// The identifier is an ordinary field here, unlike for records held in an IdMap.
constexpr auto json_record(std::type_identity<LaneView>)
{
    using base::json::field;
    return base::json::record<LaneView>("LaneView", field<&LaneView::id>("id"),
                                        field<&LaneView::name>("name"), field<&LaneView::items>("items"));
}

constexpr auto json_record(std::type_identity<TimelineCoreView>)
{
    using base::json::field;
    return base::json::record<TimelineCoreView>("Timeline", field<&TimelineCoreView::lanes>("lanes"),
                                                field<&TimelineCoreView::body_length>("body_length"));
}

// The numbers are positions in the variant and the texts must equal those of json_enum for the
// same kind, so that ClipInfoView's "kind" and the core's tag agree. The tag shares the object
// with the core's fields: an empty sequence is {"kind":"sequence","stages":[]}.
constexpr auto json_union(std::type_identity<ClipCoreView>)
{
    using base::json::variant;
    return base::json::internal_union<ClipCoreView>(
        "ClipCoreView", "kind", variant<0>("audio"), variant<1>("stack"), variant<2>("choice"),
        variant<3>("sequence"), variant<4>("loop"), variant<5>("notes"), variant<6>("timeline"));
}

// This field order also fixes the pair form, where position alone tells the two apart.
// ContextValuePairsCodec::write emits context and then value by hand, so swapping the fields here
// would make it disagree with read.
constexpr auto json_record(std::type_identity<ContextValueView>)
{
    using base::json::field;
    return base::json::record<ContextValueView>("ContextValueView",
                                                field<&ContextValueView::context>("context"),
                                                field<&ContextValueView::value>("value"));
}

// Naming ContextValuePairsCodec makes the context values arrays; without it they would be written
// as objects through ContextValueView's own table.
constexpr auto json_record(std::type_identity<InstanceView>)
{
    using base::json::field;
    using R = InstanceView;
    return base::json::record<R>("InstanceView", field<&R::clip>("clip"),
                                 field<&R::input_values>("input_values"),
                                 field<&R::context_values, ContextValuePairsCodec>("context_values"));
}

constexpr auto json_record(std::type_identity<ClipInputView>)
{
    using base::json::field;
    using R = ClipInputView;
    return base::json::record<R>("ClipInputView", field<&R::name>("name"),
                                 field<&R::description>("description"), field<&R::content>("content"));
}

// The colour goes through ClipColorCodec because the JSON uses the request's form rather than the
// document's type.
constexpr auto json_record(std::type_identity<ClipInfoView>)
{
    using base::json::field;
    using R = ClipInfoView;
    return base::json::record<R>(
        "ClipInfoView", field<&R::name>("name"), field<&R::description>("description"),
        field<&R::color, ClipColorCodec>("color"), field<&R::is_public>("public"), field<&R::kind>("kind"),
        field<&R::inputs_order>("inputs_order"), field<&R::inputs>("inputs"),
        field<&R::core_inputs>("core_inputs"), field<&R::core_input_values>("core_input_values"),
        field<&R::connections>("connections"), field<&R::instances>("instances"));
}

constexpr auto json_record(std::type_identity<PatchView>)
{
    return base::json::record<PatchView>("PatchView",
                                         base::json::field<&PatchView::modulators>("modulators"));
}

// The "inputs" key occurs twice in the finished JSON, here and inside "clip", with different
// records behind it.
constexpr auto json_record(std::type_identity<ClipView>)
{
    using base::json::field;
    using R = ClipView;
    return base::json::record<R>("ClipView", field<&R::clip>("clip"), field<&R::core>("core"),
                                 field<&R::inputs>("inputs"), field<&R::patch>("patch"),
                                 field<&R::modulators>("modulators"), field<&R::mixer>("mixer"),
                                 field<&R::channels>("channels"), field<&R::instances>("instances"));
}

// The context values name no codec here, so each is written as an object, in contrast to the pairs
// of an instance.
constexpr auto json_record(std::type_identity<DocumentPropertiesView>)
{
    using base::json::field;
    using R = DocumentPropertiesView;
    return base::json::record<R>("DocumentPropertiesView", field<&R::name>("name"),
                                 field<&R::authors>("authors"), field<&R::description>("description"),
                                 field<&R::sample_rate>("sample_rate"),
                                 field<&R::context_values>("context_values"));
}

constexpr auto json_record(std::type_identity<FolderView>)
{
    using base::json::field;
    return base::json::record<FolderView>("FolderView", field<&FolderView::name>("name"),
                                          field<&FolderView::children>("children"));
}

// Both keys are written at the same level, with folders referred to by identifier, so a reader
// needs the whole object before it can resolve the entries.
constexpr auto json_record(std::type_identity<ClipTreeView>)
{
    using base::json::field;
    return base::json::record<ClipTreeView>("ClipTreeView", field<&ClipTreeView::folders>("folders"),
                                            field<&ClipTreeView::top_level>("top_level"));
}

template <class Source>
base::Result<void> ContextValuePairsCodec::read(Source& source, std::vector<ContextValueView>& out)
{
    namespace json = base::json;
    // The token is checked before the array is entered, so input of another type fails here and
    // leaves out as it was.
    BASE_JSON_TRY(json::expect_token(source, json::Token::array, json::text::expect_sequence));
    BASE_JSON_TRY(source.begin_array());
    // Drops what a reused vector still holds; without it, new pairs would be added after the old
    // ones.
    out.clear();
    for (;;)
    {
        // There are three outcomes: an error, false at the end of the array, or true with an
        // element to read. For [] the first call gives false and the list stays empty.
        auto more = source.next_element();
        if (!more)
            return base::fail(std::move(more).error());
        if (!*more)
            return {};
        // Fills the new element in place. If this fails, out already holds the earlier pairs and
        // an unfinished last one, so its contents count only when the read succeeds.
        BASE_JSON_TRY(json::read_record(source, out.emplace_back(), json::record_table<ContextValueView>,
                                        json::Subject{json::record_table<ContextValueView>.name, {}}));
    }
}

// Value writers.
void serialize_clip_view(base::json::Writer& writer, const ClipView& view);
// The core object, its "kind" first.
void serialize_clip_core_view(base::json::Writer& writer, const ClipCoreView& core);
// A complete object, so it can stand alone or follow a key the caller has written.
void serialize_document_properties(base::json::Writer& writer, const DocumentPropertiesView& properties);
void serialize_clip_tree_view(base::json::Writer& writer, const ClipTreeView& tree);

// Member writers.
// "kind": the caller's tag text.
void serialize_kind_tag_field(base::json::Writer& writer, std::string_view tag);
// The caller's key ("range", "body"): {"start":…,"end":…}.
void serialize_frame_range_field(base::json::Writer& writer, base::json::Key key, std::uint32_t start,
                                 std::uint32_t end);
// "load".
void serialize_load_mode_field(base::json::Writer& writer,
                               const corvane::document::clip::core::audio::LoadMode& mode);
// The caller's key ("children", "top_level"): the entries in order.
void serialize_tree_entry_list_field(base::json::Writer& writer, base::json::Key key,
                                     std::span<const corvane::document::tree::ClipTreeEntry> entries);
// "inputs": the clip's input parameters by identifier.
void serialize_input_params_field(base::json::Writer& writer,
                                  const IdMap<corvane::document::ClipInputId, InputParamView>& inputs);
// "core_inputs".
void serialize_core_input_params_field(base::json::Writer& writer,
                                       const IdMap<corvane::document::CoreInputId, InputParamView>& inputs);
// "core_input_values".
void serialize_core_input_values_field(
    base::json::Writer& writer,
    const IdMap<corvane::document::CoreInputId, corvane::document::ScalarValue>& values);
// "instances": the instances by identifier.
void serialize_instance_views_field(base::json::Writer& writer,
                                    const IdMap<corvane::document::InstanceId, InstanceView>& instances);

} // namespace backend::protocol::answer
