// Port accessors over the host's views and the host check that runs before a pipeline's first stage.

#include "tarnel/src/run/io/inputs.h"

#include "base/src/stop.h"
#include "tarnel/src/run/io/messages.h"

namespace tarnel::run::io
{
namespace
{

using data_type::DataType;
using data_type::EventKind;
using data_type::PortDirection;
using data_type::Timing;

// The cast keeps the low 16 bits, so a count must be at most 65535 to come through unchanged.
std::uint16_t dense_channels(std::size_t count) noexcept
{
    return static_cast<std::uint16_t>(count);
}

// The channels a dense view spans; an event view has none, and the type checker never asks it.
std::uint16_t channels_of(const DataRef& view) noexcept
{
    // Uniform values are tried first, then a stream. A view that is neither reaches the fatal
    // stop, so callers settle the timing before they ask.
    if (const auto* uniform = view.uniform_values())
        return dense_channels(uniform->size());
    if (const auto* stream = view.stream_data())
        return stream->shape.channels;
    base::fatal_stop(messages::channels_of_event);
}

std::uint16_t channels_of(const DataMut& view) noexcept
{
    // The timing is tested ahead of the channel call, so an event view stops the program here
    // instead of yielding a number.
    if (view.timing() == Timing::event)
        base::fatal_stop(messages::channels_of_event);
    return dense_channels(view.channels());
}

// The questions the check asks of one port, the same for inputs and outputs.
template <class Ports> struct PortQuestions
{
    // Held by reference: the port list must outlive this object, as it does in check_host_ports.
    const Ports& ports;
    PortDirection direction;

    // The direction picks the error type here, whereas the mismatch errors carry the direction as
    // a field.
    RunError missing(std::size_t port) const
    {
        if (direction == PortDirection::input)
            return errors::MissingInput{port};
        return errors::MissingOutput{port};
    }
};

template <class View> EventKind event_kind(const View& view) noexcept;

template <> EventKind event_kind(const DataRef& view) noexcept
{
    // The events pointer is dereferenced untested, so the view must already be known to have event
    // timing. check_port compares timings before it asks.
    return view.events()->kind();
}

template <> EventKind event_kind(const DataMut& view) noexcept
{
    // Every view without structured events answers atom, even one that holds no events, so the
    // answer means something for event views alone.
    return view.structured_events() != nullptr ? EventKind::structured : EventKind::atom;
}

// Builds the declared side of the type errors. The comparisons themselves look at element and
// width directly.
DataType declared_type(data_type::PrimitiveType element, ops::Width width) noexcept
{
    return DataType::from_width(element, width);
}

// Outputs::field_type answers directly; the check goes through these so both lists read alike.
DataType field_type_of(const Inputs& ports, std::size_t port, std::size_t field) noexcept
{
    // Dereferencing the optional needs a port and field in range. check_port ensures both by its
    // null test on the port and its arity comparison.
    return *ports.field_type(port, field);
}

DataType field_type_of(const Outputs& ports, std::size_t port, std::size_t field) noexcept
{
    return ports.field_type(port, field);
}

// Checks one port and returns the first mismatch: presence, timing, event kind, then either the
// fields or the element and width. The order matters, since later steps dereference what earlier
// ones have established.
template <class Ports>
base::Result<void, RunError> check_port(const PortQuestions<Ports>& q, const ops::PortType& declared,
                                        std::size_t index)
{
    const auto* view = q.ports.port(index);
    if (view == nullptr)
        return base::fail(q.missing(index));
    const PortDirection dir = q.direction;

    if (view->timing() != declared.timing())
        return base::fail(
            RunError(errors::PortTimingMismatch{dir, index, declared.timing(), view->timing()}));

    // Null for a structured declaration, which is what selects the field by field branch below.
    const ops::AtomType* atom = declared.as_atom();
    if (declared.timing() == Timing::event)
    {
        EventKind expected = atom ? EventKind::atom : EventKind::structured;
        EventKind actual = event_kind(*view);
        if (expected != actual)
            return base::fail(RunError(errors::PortEventStructureMismatch{dir, index, expected, actual}));
    }

    if (atom == nullptr)
    {
        const std::vector<ops::FieldType>& fields = *declared.as_structured();
        std::size_t arity = *q.ports.arity(index);
        // Equal arity keeps the loop inside both field lists. With 3 fields declared and 2 in the
        // view, the error reports 3 and 2 and no field is read.
        if (arity != fields.size())
            return base::fail(RunError(errors::PortArityMismatch{dir, index, fields.size(), arity}));
        for (std::size_t f = 0; f < fields.size(); ++f)
        {
            DataType actual = field_type_of(q.ports, index, f);
            // A field declared without a width counts as one lane, so it matches a view field of 1
            // lane and fails against one of 4.
            std::uint16_t expected_lanes = fields[f].width.value_or(1);
            if (actual.element() != fields[f].element || actual.lanes() != expected_lanes)
                return base::fail(RunError(errors::PortFieldTypeMismatch{
                    dir, index, static_cast<std::uint32_t>(f),
                    declared_type(fields[f].element, fields[f].width), actual}));
        }
        return {};
    }

    // Asked of the view itself: through the lists' optional answers, each port paid two calls and a stall.
    DataType actual_type = view->element_type();
    // Compares the element alone and reports the actual type without its lanes, because a
    // difference in width has its own error below.
    if (actual_type.element() != atom->element)
        return base::fail(
            RunError(errors::PortElementTypeMismatch{dir, index, declared_type(atom->element, atom->width),
                                                     DataType::primitive(actual_type.element())}));
    std::uint16_t expected_width = atom->width.value_or(1);
    // An event atom takes its width from the lanes of field 0, since channels_of stops the program
    // on event views.
    std::uint16_t actual_width =
        atom->timing == Timing::event ? *q.ports.lanes(index, 0) : channels_of(*view);
    if (actual_width != expected_width)
        return base::fail(RunError(errors::PortWidthMismatch{dir, index, expected_width, actual_width}));
    return {};
}

// True when a frame's channels lie side by side and frames follow without gaps. Two channels need
// strides 1 and 2, putting channel 1 of frame 3 at 3 * 2 + 1 = 7; a planar layout with channel
// stride 512 and frame stride 1 fails. With a single channel and frame stride 1 the channel stride
// is ignored, as there is no second channel to reach.
bool is_interleaved(const StreamDataShape& shape) noexcept
{
    if (shape.channels <= 1 && shape.frame_stride == 1)
        return true; // one channel stored frame after frame
    return shape.channel_stride == 1 && shape.frame_stride == shape.channels;
}

} // namespace

std::optional<std::size_t> Inputs::arity(std::size_t port) const noexcept
{
    if (port >= ports_.size())
        return std::nullopt;
    return ports_[port].arity();
}

std::optional<DataType> Inputs::element_type(std::size_t port) const noexcept
{
    if (port >= ports_.size())
        return std::nullopt;
    return ports_[port].element_type();
}

// Empty for a port out of range, but an event port in range is a fatal stop in channels_of, not an
// empty answer.
std::optional<std::uint16_t> Inputs::channels(std::size_t port) const noexcept
{
    if (port >= ports_.size())
        return std::nullopt;
    return channels_of(ports_[port]);
}

// The port alone is range checked here; the field goes on to the view as given.
std::optional<std::uint16_t> Inputs::lanes(std::size_t port, std::size_t field) const noexcept
{
    if (port >= ports_.size())
        return std::nullopt;
    return ports_[port].field_lanes(field);
}

std::optional<DataType> Inputs::field_type(std::size_t port, std::size_t field) const noexcept
{
    if (port >= ports_.size())
        return std::nullopt;
    return ports_[port].field_type(field);
}

std::optional<std::size_t> Outputs::arity(std::size_t port) const noexcept
{
    if (port >= ports_.size())
        return std::nullopt;
    return ports_[port].arity();
}

std::optional<DataType> Outputs::element_type(std::size_t port) const noexcept
{
    if (port >= ports_.size())
        return std::nullopt;
    return ports_[port].element_type();
}

std::optional<std::uint16_t> Outputs::channels(std::size_t port) const noexcept
{
    if (port >= ports_.size())
        return std::nullopt;
    return channels_of(ports_[port]);
}

std::optional<std::uint16_t> Outputs::lanes(std::size_t port, std::size_t field) const noexcept
{
    if (port >= ports_.size())
        return std::nullopt;
    return ports_[port].field_lanes(field);
}

// Unlike the optional accessors, this indexes without a range check, so the port must be below the
// list's size.
DataType Outputs::field_type(std::size_t port, std::size_t field) const noexcept
{
    return ports_[port].field_type(field);
}

// Compares both port counts, then checks inputs in order, then outputs, and returns the first
// error found. Nothing is gathered across ports, so a host with several mismatches sees one per
// call.
base::Result<void, RunError> check_host_ports(std::span<const ops::PortType> declared_inputs,
                                              std::span<const ops::PortType> declared_outputs,
                                              const Inputs& inputs, const Outputs& outputs)
{
    // Equal counts let one index address a declaration and its view in the loops below.
    if (inputs.size() != declared_inputs.size())
        return base::fail(
            RunError(errors::PortCountMismatch{PortDirection::input, declared_inputs.size(), inputs.size()}));
    if (outputs.size() != declared_outputs.size())
        return base::fail(RunError(
            errors::PortCountMismatch{PortDirection::output, declared_outputs.size(), outputs.size()}));

    PortQuestions<Inputs> in{inputs, PortDirection::input};
    for (std::size_t i = 0; i < declared_inputs.size(); ++i)
    {
        auto checked = check_port(in, declared_inputs[i], i);
        if (!checked)
            return checked;
        // Reading through the port pointer is sound because check_port has already failed on a
        // null one. The shape stays null for views without stream data, which skips the layout
        // test.
        const StreamDataShape* shape =
            inputs.port(i)->stream_data() ? &inputs.port(i)->stream_data()->shape : nullptr;
        if (shape != nullptr && !is_interleaved(*shape))
            return base::fail(RunError(errors::NonInterleavedStreamInput{i}));
    }
    // Outputs go through the same port check but get no interleaving test.
    PortQuestions<Outputs> out{outputs, PortDirection::output};
    for (std::size_t i = 0; i < declared_outputs.size(); ++i)
    {
        auto checked = check_port(out, declared_outputs[i], i);
        if (!checked)
            return checked;
    }
    return {};
}

} // namespace tarnel::run::io
