#pragma once
// The neutral value that values of a channel type are combined from: silence, or no notes. Build thread.

#include "corvane/src/document/data_type/channel_type.h"
#include "tarnel/src/hir/id.h"

namespace tarnel::hir
{
class HirBuilder;
struct Ty;
} // namespace tarnel::hir

namespace corvane::build
{

// The type a clip function carries a channel type's value in: mono audio an F32 stream, stereo audio an F32
// stream two wide, notes an event of (I32, I64, F32, F32).
tarnel::hir::Ty channel_value_type(document::data_type::ChannelType type);

// Appends, without binding it, a literal of zeros with one F32 per audio channel, or for notes an empty event
// of the notes type; it stands wherever nothing feeds a value of that type.
tarnel::hir::ExprId combine_node(document::data_type::ChannelType type, tarnel::hir::HirBuilder& builder);

} // namespace corvane::build
