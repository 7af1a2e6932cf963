#pragma once
// The small live values of a clip in their stored form: scalar values, context kinds, target paths, sources
// and their mappings, channel sources and channel types. Copies, field for field; any thread.

#include "corvane/src/document/clip/context/context_kind.h"
#include "corvane/src/document/clip/mixer/channel_source.h"
#include "corvane/src/document/clip/modulation/mapping.h"
#include "corvane/src/document/data_type/channel_type.h"
#include "corvane/src/document/input_path.h"
#include "corvane/src/document/source.h"
#include "corvane/src/document/storage/records/connections.h"
#include "corvane/src/document/storage/records/mixer.h"
#include "corvane/src/document/storage/records/modulation.h"
#include "corvane/src/document/storage/records/paths.h"
#include "corvane/src/document/storage/records/values.h"
#include "corvane/src/document/value_kind.h"

namespace corvane::document::clip
{

storage::records::InputValueV8 stored_value(const ScalarValue& value);
storage::records::ContextKindV11 stored_context_kind(context::ContextKind kind);
storage::records::InputPathV11 stored_path(const InputPath& path);
// A context source carries its kind only.
storage::records::ModulationSourceKindV11 stored_source(const Source& source);
storage::records::ModulationMappingV1 stored_mapping(const modulation::ModulationMapping& mapping);
storage::records::ChannelSourceV1 stored_channel_source(const mixer::ChannelSource& source);
storage::records::ChannelTypeV8 stored_channel_type(data_type::ChannelType type);

} // namespace corvane::document::clip
