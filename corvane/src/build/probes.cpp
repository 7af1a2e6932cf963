// Probe values, their records and their emissions.

#include "corvane/src/build/probes.h"

#include "corvane/src/build/node_ops.h"
#include "tarnel/src/hir/arena_pages.h"
#include "tarnel/src/ops/engine.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

namespace corvane::build
{

namespace
{

using namespace nodes;
using tarnel::hir::Atom;

// Appends the record and emits `value` under the id of its position.
void report(std::vector<ProbeRecord>& probes, HirBuilder& builder, ProbeRecord record, ExprId value)
{
    const std::int32_t id = probe_event_id(record.kind, probes.size());
    // The list grows through the whole build, a record or two for each mixer channel and device.
    if (probes.size() == probes.capacity())
        tarnel::hir::reserve_prepared(probes, std::max<std::size_t>(256, 2 * probes.capacity()));
    probes.push_back(std::move(record));
    builder.push_stmt(tarnel::hir::Stmt(tarnel::hir::EmitEvent{literal(builder, id), value, {}}));
}

// A block statistic over the stream, one value per channel, let-bound as uniform.
template <class Statistic>
ExprId statistic(HirBuilder& builder, ExprId value, std::optional<std::uint16_t> width, std::string name)
{
    const Ty ty = Ty::atom_type(Atom{PrimitiveType::f32, width}, Timing::uniform);
    return bind_apply(builder, tarnel::ops::Operator(Statistic{width, PrimitiveType::f32}), {value},
                      std::move(name), ty);
}

} // namespace

void compile_note_activity_probe(std::vector<ProbeRecord>& probes, HirBuilder& builder, ProbeRecord record,
                                 ExprId value)
{
    const Ty ty = Ty::atom_type(Atom{PrimitiveType::i32, std::uint16_t{260}}, Timing::uniform);
    const ExprId activity = bind_apply(builder, tarnel::ops::Operator(tarnel::ops::NoteActivityMeter{}),
                                       {value}, "note_activity", ty);
    report(probes, builder, std::move(record), activity);
}

void compile_level_probes(std::vector<ProbeRecord>& probes, HirBuilder& builder, ProbeRecord rms,
                          std::string rms_name, ProbeRecord peak, std::string peak_name, ExprId value,
                          document::data_type::ChannelType type)
{
    const std::optional<std::uint16_t> width = type.layout() == document::data_type::ChannelLayout::stereo
                                                   ? std::optional<std::uint16_t>(2)
                                                   : std::nullopt;
    report(probes, builder, std::move(rms),
           statistic<tarnel::ops::Rms>(builder, value, width, std::move(rms_name)));
    report(probes, builder, std::move(peak),
           statistic<tarnel::ops::Peak>(builder, value, width, std::move(peak_name)));
}

void compile_device_meter(std::vector<ProbeRecord>& probes, HirBuilder& builder, ProbeRecord record,
                          ExprId meter)
{
    report(probes, builder, std::move(record),
           statistic<tarnel::ops::Peak>(builder, meter, std::nullopt, "device_meter"));
}

} // namespace corvane::build
