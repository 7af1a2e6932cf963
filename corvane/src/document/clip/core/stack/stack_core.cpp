// The stack's per-layer core inputs.

#include "corvane/src/document/clip/core/stack/stack_core.h"

#include "corvane/src/document/clip/core/member_input_text.h"

#include <array>
#include <string>
#include <string_view>

namespace corvane::document::clip::core::stack
{

namespace
{

using LayerIdText = std::array<char, layer_input_prefix.size() + 36>;

// The id's text in a buffer of its own: validation and the build ask for it per layer and per lookup, and a
// heap string each time showed in their profiles.
LayerIdText layer_id_text(InstanceId layer)
{
    static constexpr char digits[] = "0123456789abcdef";
    LayerIdText text{};
    std::size_t at = 0;
    for (char c : layer_input_prefix)
        text[at++] = c;
    const auto& bytes = layer.uuid.bytes();
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text[at++] = '-';
        text[at++] = digits[bytes[i] >> 4];
        text[at++] = digits[bytes[i] & 0x0f];
    }
    return text;
}

std::string_view view_of(const LayerIdText& text)
{
    return {text.data(), text.size()};
}

} // namespace

CoreInputId StackCore::layer_input_id(InstanceId layer)
{
    return CoreInputId::checked(view_of(layer_id_text(layer)));
}

std::vector<CoreInputId> StackCore::core_input_ids() const
{
    std::vector<CoreInputId> ids;
    ids.reserve(layers.size());
    for (InstanceId layer : layers)
        ids.push_back(layer_input_id(layer));
    return ids;
}

std::optional<io::CoreInputSpec> StackCore::core_input_spec(const CoreInputId& id) const
{
    // The id's text read back as a layer id matches exactly the layers whose text it is.
    const std::optional<std::size_t> index =
        member_index_of_input_text(id.view(), layer_input_prefix, layers);
    if (!index)
        return std::nullopt;
    return io::CoreInputSpec{io::BoolInput{"Layer " + std::to_string(*index + 1) + " Enabled", true}};
}

} // namespace corvane::document::clip::core::stack
