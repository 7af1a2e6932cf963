// The codecs of stored modulation records, compiled once, and the debug text of source kinds. Any thread;
// no state.

#include "corvane/src/document/storage/records/modulation.h"

#include "corvane/src/document/debug_text.h"
#include "corvane/src/document/storage/records/out_of_line_codec.h"

namespace corvane::document::storage::records
{

template struct OutOfLineCodec<ModulationSourceKindV11>;
template struct OutOfLineCodec<ModulationMappingV1>;
template struct OutOfLineCodec<ModulationSourceV11>;
template struct OutOfLineCodec<ModulatorV8>;
template struct OutOfLineCodec<ModulationV13>;

void write_debug(DebugWriter& writer, const ModulationSourceKindV11& kind)
{
    constexpr std::string_view names[] = {"Input", "Modulator", "Context"};
    std::visit([&](const auto& value) { writer.tuple(names[kind.index()]).field(value).finish(); },
               static_cast<const ModulationSourceKindV11::variant&>(kind));
}

} // namespace corvane::document::storage::records
