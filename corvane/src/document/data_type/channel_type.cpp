// Display and debug texts of channel types and their Tarnel types.

#include "corvane/src/document/data_type/channel_type.h"

#include "corvane/src/document/debug_text.h"

#include "tarnel/src/data_type/ty.h"

#include <array>

namespace corvane::document::data_type
{

using tarnel::data_type::DataType;
using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Ty;

// Turns a channel type's byte code into its display text, its Tarnel type and its debug text. The
// code is the only state, and the display text uses it directly as an index, so the order of the
// texts must follow the codes 0, 1 and 2.
std::string_view ChannelType::text() const noexcept
{
    constexpr std::array<std::string_view, 3> texts = {"mono audio", "stereo audio", "notes"};
    return texts[code_];
}

Ty ChannelType::to_tarnel_type() const
{
    switch (code_)
    {
    case mono_code:
        return Ty::leaf(DataType::primitive(PrimitiveType::f32));
    case stereo_code:
        // Stereo is one leaf with two lanes, not a tuple of two mono leaves.
        return Ty::leaf(DataType::vector(PrimitiveType::f32, 2));
    // Notes land here, since from_code refuses codes above 2.
    default:
        return Ty::tuple({Ty::leaf(DataType::primitive(PrimitiveType::i32)),
                          Ty::leaf(DataType::primitive(PrimitiveType::i64)),
                          Ty::leaf(DataType::primitive(PrimitiveType::f32)),
                          Ty::leaf(DataType::primitive(PrimitiveType::f32))});
    }
}

void write_debug(DebugWriter& writer, ChannelLayout layout)
{
    writer.unit(layout == ChannelLayout::mono ? "Mono" : "Stereo");
}

void write_debug(DebugWriter& writer, ChannelType type)
{
    // Notes have no layout, so an empty layout is what selects the plain name.
    if (std::optional<ChannelLayout> layout = type.layout())
        writer.tuple("Audio").field(*layout).finish();
    else
        writer.unit("Notes");
}

} // namespace corvane::document::data_type
