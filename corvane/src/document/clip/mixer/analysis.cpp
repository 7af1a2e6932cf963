// The typing rules of devices and channel inputs, the type walk along a channel's steps and the processing
// order of a mixer's channels.

#include "corvane/src/document/clip/mixer/analysis.h"

#include "base/src/stop.h"
#include "corvane/src/document/clip/mixer/mixer.h"
#include "corvane/src/document/debug_text.h"

#include <cstddef>
#include <vector>

namespace corvane::document::clip::mixer
{

namespace
{

using data_type::ChannelLayout;
using data_type::ChannelType;
using device::DeviceKind;

const MixerChannel& record_of(const Mixer& mixer, const ChannelId& id)
{
    const MixerChannel* channel = mixer.channel(id);
    base::check(channel != nullptr, "no entry found for key");
    return *channel;
}

// The channels as nodes in list order, each with its successors (send targets) and predecessors (channels
// sending into it) as node indices in the order the edges were added.
struct SendGraph
{
    // A mixer holds a few channels and validation builds this graph per clip, so nodes are found by a walk
    // over the list rather than through a hash index.
    std::vector<ChannelId> nodes;
    std::vector<std::vector<std::size_t>> successors;
    std::vector<std::vector<std::size_t>> predecessors;

    std::size_t node(const ChannelId& id)
    {
        for (std::size_t at = 0; at < nodes.size(); ++at)
            if (nodes[at] == id)
                return at;
        nodes.push_back(id);
        successors.emplace_back();
        predecessors.emplace_back();
        return nodes.size() - 1;
    }

    void add_edge(std::size_t from, std::size_t to)
    {
        std::vector<std::size_t>& out = successors[from];
        for (std::size_t held : out)
            if (held == to)
                return;
        out.push_back(to);
        if (from != to)
            predecessors[to].push_back(from);
    }
};

SendGraph send_graph(const Mixer& mixer)
{
    SendGraph graph;
    graph.nodes.reserve(mixer.channels.size());
    for (const ChannelId& id : mixer.channels)
        graph.node(id);
    for (const ChannelId& id : mixer.channels)
    {
        const std::size_t from = graph.node(id);
        for (const Step& step : record_of(mixer, id).steps)
            if (const ChannelId* target = step.kind.as_send())
            {
                const std::size_t to = graph.node(*target);
                graph.add_edge(from, to);
            }
    }
    return graph;
}

} // namespace

std::optional<ChannelType> device_output_type(DeviceKind kind, ChannelType input) noexcept
{
    const ChannelType mono = ChannelType::audio(ChannelLayout::mono);
    const ChannelType stereo = ChannelType::audio(ChannelLayout::stereo);
    switch (kind)
    {
    case DeviceKind::gain:
    case DeviceKind::compressor:
    case DeviceKind::filter:
    case DeviceKind::distortion:
    case DeviceKind::bitcrusher:
    case DeviceKind::chorus:
    case DeviceKind::flanger:
    case DeviceKind::delay:
    case DeviceKind::tremolo:
        if (input.is_audio())
            return input;
        return std::nullopt;
    case DeviceKind::pan:
        if (input.is_audio())
            return stereo;
        return std::nullopt;
    case DeviceKind::to_stereo:
        if (input == mono)
            return stereo;
        return std::nullopt;
    case DeviceKind::subtractive:
        if (input.is_notes())
            return mono;
        return std::nullopt;
    }
    return std::nullopt;
}

bool accepts_input(ChannelType expected, ChannelType found) noexcept
{
    return found == expected || (found == ChannelType::audio(ChannelLayout::mono) &&
                                 expected == ChannelType::audio(ChannelLayout::stereo));
}

std::optional<ChannelTypeError> MixerChannel::type_error() const
{
    ChannelType type = input_type;
    for (const Step& step : steps)
    {
        const device::Device* device = step.kind.as_device();
        if (device == nullptr)
            continue;
        const std::optional<ChannelType> out = device_output_type(device->kind(), type);
        if (!step.bypassed)
        {
            if (!out)
                return ChannelTypeError{ChannelTypeErrorKind::unsupported_input, type, device->kind(),
                                        step.id};
            type = *out;
        }
        else if (out != type)
            return ChannelTypeError{ChannelTypeErrorKind::bypassed_type_change, type, device->kind(),
                                    step.id};
    }
    return std::nullopt;
}

ChannelType MixerChannel::output_type() const
{
    ChannelType type = input_type;
    for (const Step& step : steps)
    {
        const device::Device* device = step.kind.as_device();
        if (device == nullptr || step.bypassed)
            continue;
        type = device_output_type(device->kind(), type).value_or(type);
    }
    return type;
}

base::Result<std::vector<ChannelId>, SendCycle> Mixer::processing_order() const
{
    const SendGraph graph = send_graph(*this);
    const std::size_t count = graph.nodes.size();

    // Depth first over the successors; a node is finished when it is met on the stack a second time, so the
    // reversed finish list puts every channel before those it sends to.
    // Node indices are dense, so flags in a vector serve as the visited sets.
    std::vector<bool> discovered(count, false);
    std::vector<bool> finished(count, false);
    std::vector<std::size_t> stack;
    std::vector<std::size_t> finish;
    finish.reserve(count);
    for (std::size_t start = 0; start < count; ++start)
    {
        if (discovered[start])
            continue;
        stack.push_back(start);
        while (!stack.empty())
        {
            const std::size_t n = stack.back();
            if (!discovered[n])
            {
                discovered[n] = true;
                for (std::size_t s : graph.successors[n])
                {
                    if (s == n)
                        return base::fail(SendCycle{graph.nodes[n]});
                    if (!discovered[s])
                        stack.push_back(s);
                }
            }
            else
            {
                stack.pop_back();
                if (!finished[n])
                {
                    finished[n] = true;
                    finish.push_back(n);
                }
            }
        }
    }

    // In an acyclic graph every predecessor of a node was counted by an earlier walk; a walk that counts a
    // second node has found a cycle.
    discovered.assign(count, false);
    for (auto it = finish.rbegin(); it != finish.rend(); ++it)
    {
        stack.assign(1, *it);
        std::size_t counted = 0;
        while (!stack.empty())
        {
            const std::size_t n = stack.back();
            stack.pop_back();
            if (discovered[n])
                continue;
            discovered[n] = true;
            if (++counted == 2)
                return base::fail(SendCycle{graph.nodes[n]});
            for (std::size_t p : graph.predecessors[n])
                if (!discovered[p])
                    stack.push_back(p);
        }
    }

    std::vector<ChannelId> order;
    order.reserve(count);
    for (auto it = finish.rbegin(); it != finish.rend(); ++it)
        order.push_back(graph.nodes[*it]);
    return order;
}

void write_debug(DebugWriter& writer, ChannelTypeErrorKind kind)
{
    writer.unit(kind == ChannelTypeErrorKind::unsupported_input ? "UnsupportedInput" : "BypassedTypeChange");
}

void write_debug(DebugWriter& writer, const ChannelTypeError& error)
{
    writer.record("ChannelTypeError")
        .field("step", error.step)
        .field("device", error.device)
        .field("input", error.type)
        .field("kind", error.kind)
        .finish();
}

} // namespace corvane::document::clip::mixer
