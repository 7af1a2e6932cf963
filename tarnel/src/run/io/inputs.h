#pragma once
// The host's port data for one run, by port index, and the check that it matches what a pipeline declares
// before any stage runs. Audio thread; reads views only.

#include "base/src/result.h"
#include "tarnel/src/ops/port_type.h"
#include "tarnel/src/run/error.h"
#include "tarnel/src/run/io/data.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tarnel::run::io
{

// Read-only input views, port i at entry i. An index past the list answers none (a missing port); a question
// that makes no sense for the port's timing stops, as the type checker guarantees it is never asked.
class Inputs
{
public:
    explicit Inputs(std::span<const DataRef> ports) noexcept : ports_(ports) {}

    std::size_t size() const noexcept { return ports_.size(); }
    const DataRef* port(std::size_t index) const noexcept
    {
        return index < ports_.size() ? &ports_[index] : nullptr;
    }

    // Audio thread, like every accessor here.
    std::optional<std::size_t> arity(std::size_t port) const noexcept;
    std::optional<data_type::DataType> element_type(std::size_t port) const noexcept;
    std::optional<std::uint16_t> channels(std::size_t port) const noexcept;
    std::optional<std::uint16_t> lanes(std::size_t port, std::size_t field) const noexcept;
    std::optional<data_type::DataType> field_type(std::size_t port, std::size_t field) const noexcept;

private:
    std::span<const DataRef> ports_;
};

// Writable output views, port i at entry i; the same answers as Inputs.
class Outputs
{
public:
    explicit Outputs(std::span<const DataMut> ports) noexcept : ports_(ports) {}

    std::size_t size() const noexcept { return ports_.size(); }
    const DataMut* port(std::size_t index) const noexcept
    {
        return index < ports_.size() ? &ports_[index] : nullptr;
    }

    std::optional<std::size_t> arity(std::size_t port) const noexcept;
    std::optional<data_type::DataType> element_type(std::size_t port) const noexcept;
    std::optional<std::uint16_t> channels(std::size_t port) const noexcept;
    std::optional<std::uint16_t> lanes(std::size_t port, std::size_t field) const noexcept;
    // Asked only once the arity check has shown the port present; answers from its buffer directly.
    data_type::DataType field_type(std::size_t port, std::size_t field) const noexcept;

private:
    std::span<const DataMut> ports_;
};

// Audio thread. Compares the host's views with the declared ports and reports the first difference: the input
// count, the output count, then each input and each output in port order (timing, event kind, then arity and
// fields of a structured port, else element type and width). Stream inputs must be interleaved (one channel
// stored frame after frame counts). Allocates only when it fails.
base::Result<void, RunError> check_host_ports(std::span<const ops::PortType> declared_inputs,
                                              std::span<const ops::PortType> declared_outputs,
                                              const Inputs& inputs, const Outputs& outputs);

} // namespace tarnel::run::io
