#pragma once
// The mixer, device and modulation members of a clip view: channels with their devices and parameters, the
// modulators of the patch and the clip's connections. Sources, targets, channel sources, mappings, channel
// types and device kinds are the document's own values, written in the very form the request readers read.
// Records own their texts and lists; writers keep no state. Any thread.

#include "backend/src/protocol/answer/id_map.h"
#include "backend/src/protocol/answer/value_views.h"
#include "backend/src/protocol/request/input_paths.h"
#include "backend/src/protocol/request/model_codecs.h"
#include "base/src/json/union.h"
#include "base/src/json/writer.h"
#include "corvane/src/document/clip/context/context_kind.h"
#include "corvane/src/document/clip/mixer/channel_source.h"
#include "corvane/src/document/clip/mixer/device/device_kind.h"
#include "corvane/src/document/clip/modulation/mapping.h"
#include "corvane/src/document/data_type/channel_type.h"
#include "corvane/src/document/input_path.h"
#include "corvane/src/document/source.h"
#include "corvane/src/document/text_id.h"
#include "corvane/src/document/uuid_id.h"
#include "corvane/src/document/value_kind.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace backend::protocol::answer
{

// The mixer's channel order and the channels that are the clip's outputs, in their order.
struct MixerView
{
    std::vector<corvane::document::ChannelId> channels;
    std::vector<corvane::document::ChannelId> outputs;

    friend bool operator==(const MixerView&, const MixerView&) = default;
};

// A parameter that takes one of its labelled options, by index (the wire's unsigned 32-bit number).
struct PickParamView
{
    std::uint32_t index = 0;
    std::uint32_t default_value = 0;
    std::vector<std::string> labels;

    friend bool operator==(const PickParamView&, const PickParamView&) = default;
};

struct CompressionRatioFormat
{
    friend bool operator==(const CompressionRatioFormat&, const CompressionRatioFormat&) = default;
};

// How a quantity parameter's value is shown, tagged by "type".
struct ParamFormat : std::variant<UnitFormat, CompressionRatioFormat>
{
    using variant::variant;
};

// A parameter that takes a number in a range.
struct QuantityParamView
{
    float value = 0.0f;
    float default_value = 0.0f;
    float min = 0.0f;
    float max = 0.0f;
    DragSpec drag;
    ParamFormat format;
    // The depths a modulation of this parameter may take.
    ModulationRangeView modulation;

    friend bool operator==(const QuantityParamView&, const QuantityParamView&) = default;
};

// Tagged by "type".
struct ParamKindView : std::variant<PickParamView, QuantityParamView>
{
    using variant::variant;
};

struct ParamView
{
    corvane::document::DeviceParamId id;
    std::string name;
    bool is_primary = false;
    // The scale on which modulation moves the parameter.
    ValueScale modulation_shape = ValueScale::linear;
    ParamKindView kind;

    friend bool operator==(const ParamView&, const ParamView&) = default;
};

// One device step of a channel.
struct DeviceView
{
    corvane::document::StepId step;
    std::optional<std::string> name;
    corvane::document::clip::mixer::device::DeviceKind kind{};
    corvane::document::data_type::ChannelType output_data_type =
        corvane::document::data_type::ChannelType::notes();
    // In the kind's fixed order.
    std::vector<ParamView> params;
    bool bypassed = false;
    std::optional<std::string> label;

    friend bool operator==(const DeviceView&, const DeviceView&) = default;
};

struct ChannelView
{
    std::optional<std::string> name;
    corvane::document::data_type::ChannelType input_data_type =
        corvane::document::data_type::ChannelType::notes();
    corvane::document::data_type::ChannelType output_data_type =
        corvane::document::data_type::ChannelType::notes();
    // Device steps in step order; sends have none.
    std::vector<DeviceView> devices;

    friend bool operator==(const ChannelView&, const ChannelView&) = default;
};

struct LfoContentView
{
    // Hertz.
    float frequency = 0.0f;
    bool bipolar = false;

    friend bool operator==(const LfoContentView&, const LfoContentView&) = default;
};

// The seed stays out of the view.
struct RandomContentView
{
    bool bipolar = false;

    friend bool operator==(const RandomContentView&, const RandomContentView&) = default;
};

// Tagged by "type".
struct ModulatorContentView : std::variant<LfoContentView, RandomContentView>
{
    using variant::variant;
};

struct NumberRangeView
{
    float min = 0.0f;
    float max = 0.0f;
    DragSpec drag;

    friend bool operator==(const NumberRangeView&, const NumberRangeView&) = default;
};

struct ModulatorParamView
{
    corvane::document::ModulatorParamId id;
    corvane::document::ValueKind kind = corvane::document::ValueKind::bool_;
    // None for a parameter that is not a number.
    std::optional<NumberRangeView> number;

    friend bool operator==(const ModulatorParamView&, const ModulatorParamView&) = default;
};

struct ModulatorView
{
    std::optional<std::string> name;
    ModulatorContentView content;
    // In declaration order.
    std::vector<ModulatorParamView> params;

    friend bool operator==(const ModulatorView&, const ModulatorView&) = default;
};

struct ModulationSourceView
{
    corvane::document::Source source =
        corvane::document::Source::context(corvane::document::clip::context::ContextKind::tempo);
    corvane::document::clip::modulation::ModulationMapping mapping;

    friend bool operator==(const ModulationSourceView&, const ModulationSourceView&) = default;
};

// One modulated target: the source of its base value, if any, and the sources mapped onto it in order.
struct ModulationView
{
    corvane::document::InputPath target;
    std::optional<corvane::document::Source> base;
    std::vector<ModulationSourceView> sources;

    friend bool operator==(const ModulationView&, const ModulationView&) = default;
};

// An output routed into a mixer channel.
struct OutputConnectionView
{
    corvane::document::clip::mixer::ChannelSource source;
    corvane::document::ChannelId channel;

    friend bool operator==(const OutputConnectionView&, const OutputConnectionView&) = default;
};

struct ConnectionsView
{
    std::vector<ModulationView> modulations;
    std::vector<OutputConnectionView> outputs;

    friend bool operator==(const ConnectionsView&, const ConnectionsView&) = default;
};

// The document's target and channel source in the request's form: the model's inline names become texts.
// Read back, a name longer than the document holds is refused.
struct InputPathCodec
{
    template <class Source> static base::Result<void> read(Source& source, corvane::document::InputPath& out)
    {
        request::InputPath path;
        BASE_JSON_TRY(base::json::Codec<request::InputPath>::read(source, path));
        auto model = request::to_model(path);
        if (!model)
            return base::fail(
                source.error_at(base::json::invalid_value("a longer name", "a document's name")));
        out = *model;
        return {};
    }
    static void write(base::json::Writer& writer, const corvane::document::InputPath& path)
    {
        base::json::Codec<request::InputPath>::write(writer, request::from_model(path));
    }
};

struct ChannelSourceCodec
{
    template <class Source>
    static base::Result<void> read(Source& source, corvane::document::clip::mixer::ChannelSource& out)
    {
        request::ChannelSource channel_source;
        BASE_JSON_TRY(base::json::Codec<request::ChannelSource>::read(source, channel_source));
        auto model = request::to_model(channel_source);
        if (!model)
            return base::fail(
                source.error_at(base::json::invalid_value("a longer name", "a document's name")));
        out = *model;
        return {};
    }
    static void write(base::json::Writer& writer, const corvane::document::clip::mixer::ChannelSource& source)
    {
        base::json::Codec<request::ChannelSource>::write(writer, request::from_model(source));
    }
};

// A modulation's base: null, or the source; read back, a source starts from the tempo until the text sets it.
struct BaseSourceCodec
{
    template <class Source>
    static base::Result<void> read(Source& source, std::optional<corvane::document::Source>& out)
    {
        auto token = source.peek();
        if (!token)
            return base::fail(std::move(token).error());
        if (*token == base::json::Token::null)
        {
            out.reset();
            return source.read_null();
        }
        out = corvane::document::Source::context(corvane::document::clip::context::ContextKind::tempo);
        return base::json::Codec<corvane::document::Source>::read(source, *out);
    }
    static void write(base::json::Writer& writer, const std::optional<corvane::document::Source>& base)
    {
        base::json::OptionalCodec<base::json::Codec<corvane::document::Source>>::write(writer, base);
    }
};

constexpr auto json_record(std::type_identity<MixerView>)
{
    using base::json::field;
    return base::json::record<MixerView>("MixerView", field<&MixerView::channels>("channels"),
                                         field<&MixerView::outputs>("outputs"));
}

constexpr auto json_record(std::type_identity<PickParamView>)
{
    using base::json::field;
    using R = PickParamView;
    return base::json::record<R>("Pick", field<&R::index>("index"), field<&R::default_value>("default"),
                                 field<&R::labels>("labels"));
}

constexpr auto json_union(std::type_identity<ParamFormat>)
{
    using base::json::variant;
    return base::json::internal_union<ParamFormat>("ParamFormat", "type", variant<0>("unit"),
                                                   variant<1>("compression_ratio"));
}

constexpr auto json_record(std::type_identity<QuantityParamView>)
{
    using base::json::field;
    using R = QuantityParamView;
    return base::json::record<R>("Quantity", field<&R::value>("value"), field<&R::default_value>("default"),
                                 field<&R::min>("min"), field<&R::max>("max"), field<&R::drag>("drag"),
                                 field<&R::format>("format"), field<&R::modulation>("modulation"));
}

constexpr auto json_union(std::type_identity<ParamKindView>)
{
    using base::json::variant;
    return base::json::internal_union<ParamKindView>("ParamKindView", "type", variant<0>("pick"),
                                                     variant<1>("quantity"));
}

constexpr auto json_record(std::type_identity<ParamView>)
{
    using base::json::field;
    using R = ParamView;
    return base::json::record<R>("ParamView", field<&R::id>("id"), field<&R::name>("name"),
                                 field<&R::is_primary>("is_primary"),
                                 field<&R::modulation_shape>("modulation_shape"), field<&R::kind>("kind"));
}

constexpr auto json_record(std::type_identity<DeviceView>)
{
    using base::json::field;
    using R = DeviceView;
    return base::json::record<R>("DeviceView", field<&R::step>("step"), field<&R::name>("name"),
                                 field<&R::kind>("kind"), field<&R::output_data_type>("output_data_type"),
                                 field<&R::params>("params"), field<&R::bypassed>("bypassed"),
                                 field<&R::label>("label"));
}

constexpr auto json_record(std::type_identity<ChannelView>)
{
    using base::json::field;
    using R = ChannelView;
    return base::json::record<R>(
        "ChannelView", field<&R::name>("name"), field<&R::input_data_type>("input_data_type"),
        field<&R::output_data_type>("output_data_type"), field<&R::devices>("devices"));
}

constexpr auto json_record(std::type_identity<LfoContentView>)
{
    using base::json::field;
    return base::json::record<LfoContentView>("Lfo", field<&LfoContentView::frequency>("frequency"),
                                              field<&LfoContentView::bipolar>("bipolar"));
}

constexpr auto json_record(std::type_identity<RandomContentView>)
{
    return base::json::record<RandomContentView>("Random",
                                                 base::json::field<&RandomContentView::bipolar>("bipolar"));
}

constexpr auto json_union(std::type_identity<ModulatorContentView>)
{
    using base::json::variant;
    return base::json::internal_union<ModulatorContentView>("ModulatorContentView", "type", variant<0>("lfo"),
                                                            variant<1>("random"));
}

constexpr auto json_record(std::type_identity<NumberRangeView>)
{
    using base::json::field;
    return base::json::record<NumberRangeView>("NumberRangeView", field<&NumberRangeView::min>("min"),
                                               field<&NumberRangeView::max>("max"),
                                               field<&NumberRangeView::drag>("drag"));
}

constexpr auto json_record(std::type_identity<ModulatorParamView>)
{
    using base::json::field;
    using R = ModulatorParamView;
    return base::json::record<R>("ModulatorParamView", field<&R::id>("id"), field<&R::kind>("kind"),
                                 field<&R::number>("number"));
}

constexpr auto json_record(std::type_identity<ModulatorView>)
{
    using base::json::field;
    using R = ModulatorView;
    return base::json::record<R>("ModulatorView", field<&R::name>("name"), field<&R::content>("content"),
                                 field<&R::params>("params"));
}

constexpr auto json_record(std::type_identity<ModulationSourceView>)
{
    using base::json::field;
    using R = ModulationSourceView;
    return base::json::record<R>("ModulationSourceView", field<&R::source>("source"),
                                 field<&R::mapping>("mapping"));
}

constexpr auto json_record(std::type_identity<ModulationView>)
{
    using base::json::field;
    using R = ModulationView;
    return base::json::record<R>("ModulationView", field<&R::target, InputPathCodec>("target"),
                                 field<&R::base, BaseSourceCodec>("base"), field<&R::sources>("sources"));
}

constexpr auto json_record(std::type_identity<OutputConnectionView>)
{
    using base::json::field;
    using R = OutputConnectionView;
    return base::json::record<R>("OutputConnectionView", field<&R::source, ChannelSourceCodec>("source"),
                                 field<&R::channel>("channel"));
}

constexpr auto json_record(std::type_identity<ConnectionsView>)
{
    using base::json::field;
    return base::json::record<ConnectionsView>("ConnectionsView",
                                               field<&ConnectionsView::modulations>("modulations"),
                                               field<&ConnectionsView::outputs>("outputs"));
}

// Member writers of a clip view.
// "connections".
void serialize_connections(base::json::Writer& writer, const ConnectionsView& connections);
// "modulators": the modulators by identifier.
void serialize_modulator_views(base::json::Writer& writer,
                               const IdMap<corvane::document::ModulatorId, ModulatorView>& modulators);
// "mixer".
void serialize_mixer_view(base::json::Writer& writer, const MixerView& mixer);
// "channels": the channels by identifier.
void serialize_channel_views(base::json::Writer& writer,
                             const IdMap<corvane::document::ChannelId, ChannelView>& channels);

// Value writers, shared with the query answers and the diagnostics.
// The kind's bare text: "gain", …, "to_stereo", "subtractive".
void serialize_device_kind(base::json::Writer& writer,
                           corvane::document::clip::mixer::device::DeviceKind kind);
// {"type":"input","input":…}, {"type":"modulator","modulator":…} or {"type":"context","context":"tempo"}.
void serialize_source(base::json::Writer& writer, const corvane::document::Source& source);

// Member writers shared with the diagnostics and the upmix views.
// "target".
void serialize_target_field(base::json::Writer& writer, const corvane::document::InputPath& target);
// "source".
void serialize_channel_source_field(base::json::Writer& writer,
                                    const corvane::document::clip::mixer::ChannelSource& source);
// The caller's key: {"type":"notes"} or {"type":"audio","value":"mono"|"stereo"}.
void serialize_channel_type_field(base::json::Writer& writer, base::json::Key key,
                                  corvane::document::data_type::ChannelType type);

} // namespace backend::protocol::answer
