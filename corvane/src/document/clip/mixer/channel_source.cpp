// Hash and debug text of channel sources.

#include "corvane/src/document/clip/mixer/channel_source.h"

#include "corvane/src/document/debug_text.h"
#include "corvane/src/document/hash.h"

namespace corvane::document::clip::mixer
{

// Gives channel sources the hash, order and debug text they need as keys of a clip's routes. Each
// of the three branches on the variant's alternative. The alternative's index goes into both the
// hash and the order, so a core output and an instance output with the same output id do not
// compare as equal.
std::size_t ChannelSource::hash() const noexcept
{
    std::size_t content = 0;
    if (const auto* core = std::get_if<CoreOutput>(&value))
        content = std::hash<OutputId>{}(core->output);
    else if (const auto* instance = std::get_if<InstanceOutput>(&value))
        content = hash_combine(std::hash<InstanceId>{}(instance->instance),
                               std::hash<OutputId>{}(instance->output));
    return hash_combine(value.index(), content);
}

std::strong_ordering operator<=>(const ChannelSource& a, const ChannelSource& b) noexcept
{
    // Past this check both sides hold the same alternative. The std::get calls on b rely on it,
    // since a mismatch would throw out of a noexcept function and end the program.
    if (a.value.index() != b.value.index())
        return a.value.index() <=> b.value.index();
    if (const auto* core = std::get_if<ChannelSource::CoreOutput>(&a.value))
        return core->output <=> std::get<ChannelSource::CoreOutput>(b.value).output;
    const auto& left = std::get<ChannelSource::InstanceOutput>(a.value);
    const auto& right = std::get<ChannelSource::InstanceOutput>(b.value);
    // The instance decides first and the output only breaks ties, so the outputs of one instance
    // stay together in an ordered container.
    if (left.instance != right.instance)
        return left.instance < right.instance ? std::strong_ordering::less : std::strong_ordering::greater;
    return left.output <=> right.output;
}

void write_debug(DebugWriter& writer, const ChannelSource& source)
{
    if (const auto* core = std::get_if<ChannelSource::CoreOutput>(&source.value))
        writer.tuple("CoreOutput").field(core->output).finish();
    else
    {
        const auto& instance = std::get<ChannelSource::InstanceOutput>(source.value);
        writer.record("InstanceOutput")
            .field("instance", instance.instance)
            .field("output", instance.output)
            .finish();
    }
}

} // namespace corvane::document::clip::mixer
