/*
 * Converts between JSON and the document model in two steps: the toolkit fills or prints a twin
 * type, whose json_enum, json_union or json_record function holds the spelling, and a to_model or
 * to_wire overload carries the value across. TwinCodec joins the steps, and the Codec
 * specialisations in base::json bind each model type to its twin, so callers use the model type
 * alone. Enumerations and unions of unit variants convert by position, through templates; types
 * with content have their own overloads. Where position decides, reordering one side alone still
 * compiles but changes what a value means.
 */
#pragma once
// How requests read and answers write the document model's value types: input kinds, device kinds, channel
// layouts and types, scalar values, input settings, context kinds, sources, modulation mappings, clip tree
// entries, new-clip kinds, and the loop and load modes. The model's types carry no toolkit tables, so each is
// read as a wire twin of ours, named as the protocol names the type, and converted; writing converts back.
// Any thread; codecs keep no state.

#include "backend/src/protocol/request/ids.h"
#include "base/src/json/union.h"
#include "corvane/src/document/clip/context/context_kind.h"
#include "corvane/src/document/clip/core/audio/audio_core.h"
#include "corvane/src/document/clip/core/loop/loop_core.h"
#include "corvane/src/document/clip/inputs/input.h"
#include "corvane/src/document/clip/mixer/device/device_kind.h"
#include "corvane/src/document/clip/modulation/mapping.h"
#include "corvane/src/document/clip/new_clip.h"
#include "corvane/src/document/data_type/channel_type.h"
#include "corvane/src/document/source.h"
#include "corvane/src/document/tree/clip_tree_entry.h"
#include "corvane/src/document/uuid_id.h"
#include "corvane/src/document/value_kind.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace backend::protocol::request::wire
{

// Each twin enumeration declares its model's enumerators in the model's order, so that the two convert by
// their index.
enum class InputKind : std::uint8_t
{
    // The underscore only avoids the C++ keyword; the wire spelling comes from the name list
    // below.
    bool_,
    integer,
    decimal,
};

constexpr auto json_enum(std::type_identity<InputKind>)
{
    // Names pair with enumerators by position, so "decimal" belongs to index 2. The list has to
    // follow any change in the enumeration.
    return base::json::plain_enum<InputKind>("bool", "integer", "decimal");
}

// A new kind has to take the same position in the model's enumeration, here and in the name list.
// For example, delay is 7 here, so converting it yields whichever model enumerator has the value
// 7.
enum class DeviceKind : std::uint8_t
{
    gain,
    compressor,
    filter,
    distortion,
    bitcrusher,
    chorus,
    flanger,
    delay,
    tremolo,
    pan,
    to_stereo,
    subtractive,
};

constexpr auto json_enum(std::type_identity<DeviceKind>)
{
    return base::json::plain_enum<DeviceKind>("gain", "compressor", "filter", "distortion", "bitcrusher",
                                              "chorus", "flanger", "delay", "tremolo", "pan", "to_stereo",
                                              "subtractive");
}

enum class ChannelLayout : std::uint8_t
{
    mono,
    stereo,
};

constexpr auto json_enum(std::type_identity<ChannelLayout>)
{
    return base::json::plain_enum<ChannelLayout>("mono", "stereo");
}

struct Notes
{
};

// {"type": "audio", "value": <layout>} or {"type": "notes"}.
struct ChannelType : std::variant<ChannelLayout, Notes>
{
    using variant::variant;
};

constexpr auto json_union(std::type_identity<ChannelType>)
{
    using base::json::variant;
    // Tag and content sit under separate keys because a layout is written as a bare string, which
    // has no room for a tag of its own: a stereo channel is {"type": "audio", "value": "stereo"}.
    return base::json::adjacent_union<ChannelType>("ChannelType", variant<0>("audio"), variant<1>("notes"));
}

// Alternatives in the order of the model's value kinds.
struct ScalarValue : std::variant<bool, std::int32_t, float>
{
    using variant::variant;
};

constexpr auto json_union(std::type_identity<ScalarValue>)
{
    using base::json::variant;
    // The tag, not the look of the number, picks the alternative, so an integer 1 and a decimal 1
    // stay different values: {"type": "integer", "value": 1} against {"type": "decimal", "value":
    // 1}.
    return base::json::adjacent_union<ScalarValue>("ScalarValue", variant<0>("bool"), variant<1>("integer"),
                                                   variant<2>("decimal"));
}

// Bipolar, then the default, min and max values.
struct InputSetting : std::variant<bool, ScalarValue, ScalarValue, ScalarValue>
{
    using variant::variant;
};

constexpr auto json_union(std::type_identity<InputSetting>)
{
    using base::json::variant;
    // Default, min and max share one C++ type, so only the index tells them apart: build them with
    // emplace<I> or std::in_place_index and test index(), since access by type does not compile.
    // The content is itself a tagged scalar, as in {"type": "min", "value": {"type": "decimal",
    // "value": 0.5}}.
    return base::json::adjacent_union<InputSetting>(
        "InputSetting", variant<0>("bipolar"), variant<1>("default"), variant<2>("min"), variant<3>("max"));
}

// The content of a unit variant.
struct Unit
{
    // With no members, two units are always equal, so a comparison of variants holding units rests
    // on their index.
    friend constexpr bool operator==(const Unit&, const Unit&) = default;
};

enum class ContextKind : std::uint8_t
{
    tempo,
};

constexpr auto json_enum(std::type_identity<ContextKind>)
{
    return base::json::plain_enum<ContextKind>("tempo");
}

namespace source
{
struct Input
{
    corvane::document::ClipInputId input;
};
struct Modulator
{
    corvane::document::ModulatorId modulator;
};
struct Context
{
    ContextKind context = ContextKind::tempo;
};

constexpr auto json_record(std::type_identity<Input>)
{
    // RequestId is passed as this field's codec, so the spelling of an id is settled there, while
    // the member already has the model's id type and needs no later conversion.
    return base::json::record<Input>("Input", base::json::field<&Input::input, RequestId>("input"));
}
constexpr auto json_record(std::type_identity<Modulator>)
{
    return base::json::record<Modulator>("Modulator",
                                         base::json::field<&Modulator::modulator, RequestId>("modulator"));
}
constexpr auto json_record(std::type_identity<Context>)
{
    return base::json::record<Context>("Context", base::json::field<&Context::context>("context"));
}
} // namespace source

// Internally tagged by "type", as the model's variants are ordered.
struct Source : std::variant<source::Input, source::Modulator, source::Context>
{
    using variant::variant;
};

constexpr auto json_union(std::type_identity<Source>)
{
    using base::json::variant;
    // The tag lies beside the alternative's own members, so a modulator source has the form
    // {"type": "modulator", "modulator": <id>}.
    return base::json::internal_union<Source>("Source", "type", variant<0>("input"), variant<1>("modulator"),
                                              variant<2>("context"));
}

namespace mapping
{
struct Number
{
    float depth = 0.0f;
};

constexpr auto json_record(std::type_identity<Number>)
{
    return base::json::record<Number>("Number", base::json::field<&Number::depth>("depth"));
}
} // namespace mapping

// The wire puts "number" first; the model's variant holds Bool first.
struct ModulationMapping : std::variant<mapping::Number, Unit>
{
    using variant::variant;
};

constexpr auto json_union(std::type_identity<ModulationMapping>)
{
    using base::json::variant;
    // The indices here are crossed with the model's: "bool" is 1 on the wire side and 0 in the
    // model. This type must therefore be converted alternative by alternative, never by copying
    // the index.
    return base::json::internal_union<ModulationMapping>("ModulationMapping", "type", variant<0>("number"),
                                                         variant<1>("bool"));
}

namespace tree_entry
{
struct Clip
{
    corvane::document::ClipId id;
};
struct Folder
{
    corvane::document::FolderId id;
};

constexpr auto json_record(std::type_identity<Clip>)
{
    return base::json::record<Clip>("Clip", base::json::field<&Clip::id, RequestId>("id"));
}
constexpr auto json_record(std::type_identity<Folder>)
{
    return base::json::record<Folder>("Folder", base::json::field<&Folder::id, RequestId>("id"));
}
} // namespace tree_entry

struct ClipTreeEntry : std::variant<tree_entry::Clip, tree_entry::Folder>
{
    using variant::variant;
};

constexpr auto json_union(std::type_identity<ClipTreeEntry>)
{
    using base::json::variant;
    // Both records hold a single member called "id", so the tag is the only thing that separates a
    // clip from a folder on the wire.
    return base::json::internal_union<ClipTreeEntry>("ClipTreeEntry", "type", variant<0>("clip"),
                                                     variant<1>("folder"));
}

namespace new_clip
{
struct Audio
{
    corvane::document::AssetId asset_id;
};

constexpr auto json_record(std::type_identity<Audio>)
{
    return base::json::record<Audio>("Audio", base::json::field<&Audio::asset_id, RequestId>("asset_id"));
}
} // namespace new_clip

// Tagged by "kind". The choice and timeline kinds carry nothing here: the planner fills in the model's mode
// with its seed and the first lane.
struct NewClipArgs : std::variant<new_clip::Audio, Unit, Unit, Unit, Unit, Unit, Unit>
{
    using variant::variant;
};

constexpr auto json_union(std::type_identity<NewClipArgs>)
{
    using base::json::variant;
    // Alternatives 1 to 6 are all Unit, so the index alone carries the kind: "sequence" is 1 and
    // "timeline" is 6. Only "audio" has a member besides the tag, as in {"kind": "audio",
    // "asset_id": <id>}.
    return base::json::internal_union<NewClipArgs>(
        "NewClipArgs", "kind", variant<0>("audio"), variant<1>("sequence"), variant<2>("choice"),
        variant<3>("loop"), variant<4>("stack"), variant<5>("notes"), variant<6>("timeline"));
}

// Forever, then count, as the model's enumerators.
struct LoopMode : std::variant<Unit, Unit>
{
    using variant::variant;
};

constexpr auto json_union(std::type_identity<LoopMode>)
{
    using base::json::variant;
    // Neither variant has content, so "count" carries no number here; it is just index 1, which
    // converts to the model enumerator with the value 1.
    return base::json::internal_union<LoopMode>("LoopMode", "type", variant<0>("forever"),
                                                variant<1>("count"));
}

namespace load_mode
{
struct Stream
{
    std::uint32_t prefetch_ms = 0;
};

constexpr auto json_record(std::type_identity<Stream>)
{
    return base::json::record<Stream>("Stream", base::json::field<&Stream::prefetch_ms>("prefetch_ms"));
}
} // namespace load_mode

struct LoadMode : std::variant<Unit, load_mode::Stream>
{
    using variant::variant;
};

constexpr auto json_union(std::type_identity<LoadMode>)
{
    using base::json::variant;
    // A default-made twin holds index 0, "in_memory"; only "stream" brings a member along.
    return base::json::internal_union<LoadMode>("LoadMode", "type", variant<0>("in_memory"),
                                                variant<1>("stream"));
}

// Model cannot be deduced from the argument, so callers name it: to_model<ValueKind>(twin).
template <class Model, class Twin>
requires std::is_enum_v<Model> && std::is_enum_v<Twin>
constexpr Model to_model(Twin twin) noexcept
{
    // The cast keeps the number and checks no range, so it is right only while both enumerations
    // agree: InputKind::decimal is 2 and becomes the model enumerator with the value 2.
    return static_cast<Model>(twin);
}

// Twin comes first in the template list because callers must name it, while Model follows from the
// argument.
template <class Twin, class Model>
requires std::is_enum_v<Model> && std::is_enum_v<Twin>
constexpr Twin to_wire(Model model) noexcept
{
    // A model enumerator added without its twin would pass through here as a value that has no
    // enumerator, and so no name, on the wire side.
    return static_cast<Twin>(model);
}

// A union of unit variants and the enumeration of its variants convert by index.
template <class Model, class Twin>
requires std::is_enum_v<Model> && std::is_class_v<Twin>
constexpr Model to_model(const Twin& twin) noexcept
{
    return static_cast<Model>(twin.index());
}

// This has the same parameters as the enumeration version above; only the is_class_v constraint on
// Twin keeps the two apart.
template <class Twin, class Model>
requires std::is_enum_v<Model> && std::is_class_v<Twin>
constexpr Twin to_wire(Model model) noexcept
{
    // A twin derives from std::variant, and std::variant_size_v has no specialisation for a
    // derived class, so the count is taken from the base type.
    constexpr std::size_t count = std::variant_size_v<base::json::detail::StdVariant<Twin>>;
    // emplace needs its index at compile time, while the model's value is known only at run time.
    // The pack lists every index and the fold runs the one that matches: for value 1 of a two-way
    // union, I = 0 does nothing and I = 1 emplaces.
    return []<std::size_t... I>(std::size_t index, std::index_sequence<I...>)
    {
        // Starts at alternative 0, and stays there if the value is not below count, since no index
        // in the pack then matches.
        Twin twin;
        ((index == I ? static_cast<void>(twin.template emplace<I>()) : static_cast<void>(0)), ...);
        return twin;
    }
    (static_cast<std::size_t>(model), std::make_index_sequence<count>{});
}

corvane::document::data_type::ChannelType to_model(const ChannelType& type) noexcept;
// The to_wire overloads have to be declared ahead of TwinCodec. Its call passes a model type, and
// argument-dependent lookup searches that type's namespace, not this one, so a later declaration
// would not be found.
ChannelType to_wire(corvane::document::data_type::ChannelType type) noexcept;
corvane::document::ScalarValue to_model(const ScalarValue& value) noexcept;
ScalarValue to_wire(const corvane::document::ScalarValue& value) noexcept;
corvane::document::clip::inputs::InputSetting to_model(const InputSetting& setting) noexcept;
InputSetting to_wire(const corvane::document::clip::inputs::InputSetting& setting) noexcept;
corvane::document::Source to_model(const Source& source) noexcept;
Source to_wire(const corvane::document::Source& source) noexcept;
corvane::document::clip::modulation::ModulationMapping to_model(const ModulationMapping& mapping) noexcept;
ModulationMapping to_wire(const corvane::document::clip::modulation::ModulationMapping& mapping) noexcept;
corvane::document::tree::ClipTreeEntry to_model(const ClipTreeEntry& entry) noexcept;
ClipTreeEntry to_wire(const corvane::document::tree::ClipTreeEntry& entry) noexcept;
// The planner's members (the choice's mode, the timeline's first lane) start as constructed.
corvane::document::clip::NewClipArgs to_model(const NewClipArgs& args) noexcept;
NewClipArgs to_wire(const corvane::document::clip::NewClipArgs& args) noexcept;
corvane::document::clip::core::audio::LoadMode to_model(const LoadMode& mode) noexcept;
LoadMode to_wire(const corvane::document::clip::core::audio::LoadMode& mode) noexcept;

// A model type read as its twin and converted.
template <class Model, class Twin> struct TwinCodec
{
    // Source is the template parameter here and hides the wire type of the same name. The result
    // is assigned to out only after the whole twin has been read, so a failed read leaves out as
    // it was.
    template <class Source> static base::Result<void> read(Source& source, Model& out)
    {
        Twin twin{};
        BASE_JSON_TRY(base::json::Codec<Twin>::read(source, twin));
        // The test is on Model, not Twin: LoopMode is an enumeration with a class twin, so it
        // takes the first branch, where the constraints pick the conversion by index. Class models
        // use plain overloads, which accept no template argument, hence the separate call.
        if constexpr (std::is_enum_v<Model>)
            out = to_model<Model>(twin);
        else
            out = to_model(twin);
        return {};
    }

    // Returns no result, as the conversion to a twin has no way to report a failure.
    static void write(base::json::Writer& writer, const Model& value)
    {
        if constexpr (std::is_enum_v<Model>)
            base::json::Codec<Twin>::write(writer, to_wire<Twin>(value));
        else
            base::json::Codec<Twin>::write(writer, to_wire(value));
    }
};

} // namespace backend::protocol::request::wire

namespace base::json
{

// The protocol's `InputKind`.
template <>
struct Codec<corvane::document::ValueKind>
    : backend::protocol::request::wire::TwinCodec<corvane::document::ValueKind,
                                                  backend::protocol::request::wire::InputKind>
{
};

// Like the other specialisations, this must be visible before any code uses Codec for the type, so
// a file that reads or writes the model type has to include this header.
template <>
struct Codec<corvane::document::clip::mixer::device::DeviceKind>
    : backend::protocol::request::wire::TwinCodec<corvane::document::clip::mixer::device::DeviceKind,
                                                  backend::protocol::request::wire::DeviceKind>
{
};

template <>
struct Codec<corvane::document::data_type::ChannelLayout>
    : backend::protocol::request::wire::TwinCodec<corvane::document::data_type::ChannelLayout,
                                                  backend::protocol::request::wire::ChannelLayout>
{
};

template <>
struct Codec<corvane::document::data_type::ChannelType>
    : backend::protocol::request::wire::TwinCodec<corvane::document::data_type::ChannelType,
                                                  backend::protocol::request::wire::ChannelType>
{
};

// Serves scalars that stand alone. Those inside an input setting do not pass through here: they
// are read as twins and converted together with the setting.
template <>
struct Codec<corvane::document::ScalarValue>
    : backend::protocol::request::wire::TwinCodec<corvane::document::ScalarValue,
                                                  backend::protocol::request::wire::ScalarValue>
{
};

template <>
struct Codec<corvane::document::clip::inputs::InputSetting>
    : backend::protocol::request::wire::TwinCodec<corvane::document::clip::inputs::InputSetting,
                                                  backend::protocol::request::wire::InputSetting>
{
};

// Used for a context kind on its own; within a source the twin's ContextKind is read directly.
template <>
struct Codec<corvane::document::clip::context::ContextKind>
    : backend::protocol::request::wire::TwinCodec<corvane::document::clip::context::ContextKind,
                                                  backend::protocol::request::wire::ContextKind>
{
};

template <>
struct Codec<corvane::document::Source>
    : backend::protocol::request::wire::TwinCodec<corvane::document::Source,
                                                  backend::protocol::request::wire::Source>
{
};

template <>
struct Codec<corvane::document::clip::modulation::ModulationMapping>
    : backend::protocol::request::wire::TwinCodec<corvane::document::clip::modulation::ModulationMapping,
                                                  backend::protocol::request::wire::ModulationMapping>
{
};

// Reading assigns to an entry the caller already has, which a list cannot supply for elements
// still to come; the list therefore has its own codec below.
template <>
struct Codec<corvane::document::tree::ClipTreeEntry>
    : backend::protocol::request::wire::TwinCodec<corvane::document::tree::ClipTreeEntry,
                                                  backend::protocol::request::wire::ClipTreeEntry>
{
};

// The list of entries: read whole as twins, so that a refused element leaves nothing behind, and the model's
// entries, which have no empty value, are made only from complete twins.
template <> struct Codec<std::vector<corvane::document::tree::ClipTreeEntry>>
{
    template <class Source>
    static Result<void> read(Source& source, std::vector<corvane::document::tree::ClipTreeEntry>& out)
    {
        std::vector<backend::protocol::request::wire::ClipTreeEntry> twins;
        // A refusal returns from here, before out is touched, so the caller keeps its earlier
        // entries.
        BASE_JSON_TRY(ListCodec<backend::protocol::request::wire::ClipTreeEntry>::read(source, twins));
        // Reading replaces the list and does not append to it; an empty array leaves out empty.
        out.clear();
        out.reserve(twins.size());
        for (const auto& twin : twins)
            out.push_back(backend::protocol::request::wire::to_model(twin));
        return {};
    }

    // Writing needs no list of twins: each entry is converted and written in turn, and no entries
    // give an empty array.
    static void write(Writer& writer, const std::vector<corvane::document::tree::ClipTreeEntry>& entries)
    {
        writer.begin_array();
        for (const auto& entry : entries)
            Codec<corvane::document::tree::ClipTreeEntry>::write(writer, entry);
        writer.end_array();
    }
};

template <>
struct Codec<corvane::document::clip::NewClipArgs>
    : backend::protocol::request::wire::TwinCodec<corvane::document::clip::NewClipArgs,
                                                  backend::protocol::request::wire::NewClipArgs>
{
};

// The class twin makes the enumeration an object on the wire, {"type": "forever"}, where a plain
// enumeration would be a bare string.
template <>
struct Codec<corvane::document::clip::core::loop::LoopMode>
    : backend::protocol::request::wire::TwinCodec<corvane::document::clip::core::loop::LoopMode,
                                                  backend::protocol::request::wire::LoopMode>
{
};

template <>
struct Codec<corvane::document::clip::core::audio::LoadMode>
    : backend::protocol::request::wire::TwinCodec<corvane::document::clip::core::audio::LoadMode,
                                                  backend::protocol::request::wire::LoadMode>
{
};

} // namespace base::json
