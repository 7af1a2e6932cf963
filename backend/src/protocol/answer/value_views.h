#pragma once
// The small views that tell the front end how to show and edit one value (a clip or core input, a modulation
// depth, a modulator parameter, the tempo context): scalar values, input contents, input parameter views,
// modulation ranges with their number formats, drags with their scales, and the member writers of layouts,
// input kinds and identifier lists. Records own their texts and lists; writers keep no state. Any thread.

#include "backend/src/protocol/answer/members.h"
#include "backend/src/protocol/request/model_codecs.h"
#include "base/src/json/union.h"
#include "base/src/json/writer.h"
#include "corvane/src/document/data_type/channel_type.h"
#include "corvane/src/document/value_kind.h"

#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace backend::protocol::answer
{

// What a declared input holds, tagged by "type".
struct BoolInputContent
{
    bool default_value = false;

    friend bool operator==(const BoolInputContent&, const BoolInputContent&) = default;
};

struct IntegerInputContent
{
    bool bipolar = false;
    std::int32_t default_value = 0;
    std::int32_t min = 0;
    std::int32_t max = 0;

    friend bool operator==(const IntegerInputContent&, const IntegerInputContent&) = default;
};

struct DecimalInputContent
{
    bool bipolar = false;
    float default_value = 0.0f;
    float min = 0.0f;
    float max = 0.0f;

    friend bool operator==(const DecimalInputContent&, const DecimalInputContent&) = default;
};

struct InputContentView : std::variant<BoolInputContent, IntegerInputContent, DecimalInputContent>
{
    using variant::variant;
};

enum class ValueScale : std::uint8_t
{
    linear,
    log,
};

struct DragSpec
{
    ValueScale scale = ValueScale::linear;
    float interval = 0.0f;
    float rate = 0.0f;

    friend bool operator==(const DragSpec&, const DragSpec&) = default;
};

// How the front end prints a number, tagged by "type".
struct PlainFormat
{
    friend bool operator==(const PlainFormat&, const PlainFormat&) = default;
};
// The number followed by its unit label ("dB", "Hz", "ms", ...).
struct UnitFormat
{
    std::string label;

    friend bool operator==(const UnitFormat&, const UnitFormat&) = default;
};
struct FactorFormat
{
    friend bool operator==(const FactorFormat&, const FactorFormat&) = default;
};
struct SemitonesFormat
{
    friend bool operator==(const SemitonesFormat&, const SemitonesFormat&) = default;
};

struct NumberFormat : std::variant<PlainFormat, UnitFormat, FactorFormat, SemitonesFormat>
{
    using variant::variant;
};

// The range, default and display of a modulation depth.
struct ModulationRangeView
{
    float min = 0.0f;
    float max = 0.0f;
    float default_value = 0.0f;
    NumberFormat format;
    std::optional<DragSpec> drag;

    friend bool operator==(const ModulationRangeView&, const ModulationRangeView&) = default;
};

// How the front end shows and edits one input value; an absent bound, modulation or drag is written null.
struct InputParamView
{
    std::string name;
    corvane::document::ScalarValue default_value = corvane::document::ScalarValue::boolean(false);
    std::optional<float> min;
    std::optional<float> max;
    std::optional<ModulationRangeView> modulation;
    std::optional<DragSpec> drag;

    friend bool operator==(const InputParamView&, const InputParamView&) = default;
};

constexpr auto json_record(std::type_identity<BoolInputContent>)
{
    using base::json::field;
    return base::json::record<BoolInputContent>("BoolInput",
                                                field<&BoolInputContent::default_value>("default_value"));
}

constexpr auto json_record(std::type_identity<IntegerInputContent>)
{
    using base::json::field;
    using R = IntegerInputContent;
    return base::json::record<R>("IntegerInput", field<&R::bipolar>("bipolar"),
                                 field<&R::default_value>("default_value"), field<&R::min>("min"),
                                 field<&R::max>("max"));
}

constexpr auto json_record(std::type_identity<DecimalInputContent>)
{
    using base::json::field;
    using R = DecimalInputContent;
    return base::json::record<R>("DecimalInput", field<&R::bipolar>("bipolar"),
                                 field<&R::default_value>("default_value"), field<&R::min>("min"),
                                 field<&R::max>("max"));
}

constexpr auto json_union(std::type_identity<InputContentView>)
{
    using base::json::variant;
    return base::json::internal_union<InputContentView>("InputContentView", "type", variant<0>("bool_input"),
                                                        variant<1>("integer_input"),
                                                        variant<2>("decimal_input"));
}

constexpr auto json_enum(std::type_identity<ValueScale>)
{
    return base::json::plain_enum<ValueScale>("linear", "log");
}

constexpr auto json_record(std::type_identity<DragSpec>)
{
    using base::json::field;
    return base::json::record<DragSpec>("DragSpec", field<&DragSpec::scale>("scale"),
                                        field<&DragSpec::interval>("interval"),
                                        field<&DragSpec::rate>("rate"));
}

constexpr auto json_record(std::type_identity<UnitFormat>)
{
    using base::json::field;
    return base::json::record<UnitFormat>("Unit", field<&UnitFormat::label>("label"));
}

constexpr auto json_union(std::type_identity<NumberFormat>)
{
    using base::json::variant;
    return base::json::internal_union<NumberFormat>("NumberFormat", "type", variant<0>("plain"),
                                                    variant<1>("unit"), variant<2>("factor"),
                                                    variant<3>("semitones"));
}

constexpr auto json_record(std::type_identity<ModulationRangeView>)
{
    using base::json::field;
    using R = ModulationRangeView;
    return base::json::record<R>("ModulationRangeView", field<&R::min>("min"), field<&R::max>("max"),
                                 field<&R::default_value>("default"), field<&R::format>("format"),
                                 field<&R::drag>("drag"));
}

constexpr auto json_record(std::type_identity<InputParamView>)
{
    using base::json::field;
    using R = InputParamView;
    return base::json::record<R>("InputParamView", field<&R::name>("name"),
                                 field<&R::default_value>("default_value"), field<&R::min>("min"),
                                 field<&R::max>("max"), field<&R::modulation>("modulation"),
                                 field<&R::drag>("drag"));
}

// Value writers: one value, no key.
void serialize_input_param_view(base::json::Writer& writer, const InputParamView& view);
void serialize_modulation_range(base::json::Writer& writer, const ModulationRangeView& range);
void serialize_drag_spec(base::json::Writer& writer, const DragSpec& drag);
// {"type":"bool"|"integer"|"decimal","value":...}, the form the request readers read.
void serialize_scalar_value(base::json::Writer& writer, const corvane::document::ScalarValue& value);

// Member writers: the caller's key, except "drag".
void serialize_channel_layout_field(base::json::Writer& writer, base::json::Key key,
                                    corvane::document::data_type::ChannelLayout layout);
void serialize_value_scale_field(base::json::Writer& writer, base::json::Key key, ValueScale scale);
// "bool", "integer" or "decimal".
void serialize_input_kind_field(base::json::Writer& writer, base::json::Key key,
                                corvane::document::ValueKind kind);
void serialize_input_content_field(base::json::Writer& writer, base::json::Key key,
                                   const InputContentView& content);
// "drag": the drag, or null.
void serialize_drag_field(base::json::Writer& writer, const std::optional<DragSpec>& drag);

// The identifiers' UUID texts in the list's order.
template <class Ids>
requires Identifier<std::remove_cvref_t<decltype(*std::begin(std::declval<const Ids&>()))>>
void serialize_id_list_field(base::json::Writer& writer, base::json::Key key, const Ids& ids)
{
    writer.key(key);
    writer.begin_array();
    for (const auto& id : ids)
        writer.uuid(uuid_of(id));
    writer.end_array();
}

} // namespace backend::protocol::answer
