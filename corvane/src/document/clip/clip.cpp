// A new clip with its core's defaults, the clip's out-of-line copies and comparison (its members are costly
// to compile in every user), and the edits and look-ups of its own inputs.

#include "corvane/src/document/clip/clip.h"

#include "base/src/stop.h"

#include <algorithm>
#include <iterator>

namespace corvane::document::clip
{

namespace
{

// A bool input at its default, a number input at [default, default] from `origin`.
io::InputBinding default_binding(const inputs::InputSettings& settings, InputPath origin)
{
    using Settings = inputs::InputSettings;
    // A bool binding carries only its value, so `origin` is dropped here; only number bindings
    // record where they come from.
    if (const auto* flag = std::get_if<Settings::Bool>(&settings.value))
        return {io::InputBinding::Bool{flag->default_value}};
    const auto* integer = std::get_if<Settings::Integer>(&settings.value);
    // Integer and decimal defaults share one double-valued binding: an integer default of 3 gives
    // the interval [3, 3]. With bool and integer ruled out, std::get expects a decimal and throws
    // on another kind.
    const double value = integer != nullptr
                             ? static_cast<double>(integer->default_value)
                             : static_cast<double>(std::get<Settings::Decimal>(settings.value).default_value);
    return {io::InputBinding::Number{std::move(origin), value, value}};
}

} // namespace

Clip::Clip(std::optional<std::string> name, core::AnyClipCore core)
    : name(std::move(name)), core(std::move(core))
{
}

// Goes through the private constructor, which sets only the name and the core, then fills in the
// core's input values.
Clip Clip::create(std::optional<std::string> name, core::AnyClipCore core)
{
    Clip clip(std::move(name), std::move(core));
    // Asks `clip.core`, since the `core` parameter has been moved from by now. An id the core
    // lists without declaring it stops the program.
    for (const CoreInputId& id : clip.core.core_input_ids())
    {
        std::optional<io::CoreInputSpec> declaration = clip.core.core_input_spec(id);
        base::check(declaration.has_value(), "a core declares every input it lists");
        clip.core_input_values.insert_or_assign(id, declaration->default_value());
    }
    return clip;
}

Clip::Clip(const Clip& other) = default;
Clip::Clip(Clip&& other) noexcept = default;
Clip& Clip::operator=(const Clip& other) = default;
Clip& Clip::operator=(Clip&& other) noexcept = default;
Clip::~Clip() = default;

// Memberwise, so a field added to the class joins the comparison by itself. As the input order is
// a vector, two clips with the same inputs in a different order are unequal.
bool operator==(const Clip&, const Clip&) = default;
bool operator==(const Connections&, const Connections&) = default;

const inputs::Input* Clip::input_entry(const ClipInputId& id) const noexcept
{
    auto found = inputs.records.find(id);
    return found == inputs.records.end() ? nullptr : &found->second;
}

inputs::Input* Clip::input_entry(const ClipInputId& id) noexcept
{
    auto found = inputs.records.find(id);
    return found == inputs.records.end() ? nullptr : &found->second;
}

// Keeps the records and the order in step: both are checked before either is changed, so a refusal
// leaves the two untouched. The index is tested first, so one past the end stops the program even
// for an id that would be refused.
bool Clip::insert_input_at(const ClipInputId& id, inputs::Input input, std::size_t index)
{
    std::vector<ClipInputId>& order = inputs.order;
    if (index > order.size())
        base::fatal_stopf("an input is inserted within the order, not at %zu of %zu", index, order.size());
    if (inputs.records.contains(id) || std::find(order.begin(), order.end(), id) != order.end())
        return false;
    inputs.records.emplace(id, std::move(input));
    // An index equal to the size appends.
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(index), id);
    return true;
}

// The answer holds what insert_input_at needs to put the input back: the record and its old
// position.
std::optional<std::pair<inputs::Input, std::size_t>> Clip::remove_input(const ClipInputId& id)
{
    auto record = inputs.records.find(id);
    if (record == inputs.records.end())
        return std::nullopt;
    std::vector<ClipInputId>& order = inputs.order;
    auto listed = std::find(order.begin(), order.end(), id);
    // A record whose id is not in the order breaks the pairing of the two, so the program stops
    // rather than removing half an input.
    if (listed == order.end())
        base::fatal_stopf("input %s not found in order", id.to_string().c_str());
    // The position is taken before the erase, which invalidates `listed`.
    auto index = static_cast<std::size_t>(std::distance(order.begin(), listed));
    order.erase(listed);
    inputs::Input removed = std::move(record->second);
    inputs.records.erase(record);
    return std::pair{std::move(removed), index};
}

// `index` counts in the finished order. With [a, b, c], moving a to 2 first leaves [b, c], then
// inserts at 2 for [b, c, a] and answers 0; moving a to that 0 restores the order.
std::optional<std::size_t> Clip::move_input(const ClipInputId& id, std::size_t index)
{
    std::vector<ClipInputId>& order = inputs.order;
    auto listed = std::find(order.begin(), order.end(), id);
    if (listed == order.end())
        return std::nullopt;
    // Equal to the size is refused too, unlike on insertion: the erase below shortens the order by
    // one, so the largest index that still fits is size - 1.
    if (index >= order.size())
        base::fatal_stopf("moving input %s to %zu, past the end of %zu inputs", id.to_string().c_str(), index,
                          order.size());
    auto from = static_cast<std::size_t>(std::distance(order.begin(), listed));
    order.erase(listed);
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(index), id);
    return from;
}

std::optional<tarnel::data_type::Scalar> Clip::input_value_at(std::size_t position,
                                                              const ScalarValue& value) const
{
    using tarnel::data_type::Scalar;
    if (position >= inputs.order.size())
        return std::nullopt;
    auto record = inputs.records.find(inputs.order[position]);
    base::check(record != inputs.records.end(), "no entry found for key");
    // The input's declared kind picks the scalar type, and the value must then answer for that
    // same kind. An Integer input gives an I32 from an integer value; a value that as_integer()
    // doesn't accept falls through to none.
    const inputs::InputSettings& settings = record->second.settings;
    if (std::holds_alternative<inputs::InputSettings::Bool>(settings.value) && value.as_bool())
        return Scalar::boolean(*value.as_bool());
    if (std::holds_alternative<inputs::InputSettings::Integer>(settings.value) && value.as_integer())
        return Scalar::i32(*value.as_integer());
    if (std::holds_alternative<inputs::InputSettings::Decimal>(settings.value) && value.as_decimal())
        return Scalar::f32(*value.as_decimal());
    return std::nullopt;
}

InputIndex Clip::input_index(const InstanceId& instance, float tempo) const
{
    // The tempo's origin is the instance's context rather than one of its inputs. A tempo of 120
    // becomes the interval [120, 120].
    const InputPath handed_tempo{InputPath::InstanceContext{instance, context::ContextKind::tempo}};
    InputIndex index{{}, {io::InputBinding::Number{handed_tempo, tempo, tempo}}};
    for (const ClipInputId& id : inputs.order)
    {
        auto record = inputs.records.find(id);
        base::check(record != inputs.records.end(), "no entry found for key");
        // Each origin names both the instance and the input, so two instances of this clip get
        // distinct origins for the same input.
        index.inputs.insert_or_assign(
            id, default_binding(record->second.settings, InputPath{InputPath::InstanceInput{instance, id}}));
    }
    return index;
}

} // namespace corvane::document::clip
