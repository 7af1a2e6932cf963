// Tail gates and the stopped-playing report.

#include "corvane/src/build/tail_gates.h"

#include "base/src/stop.h"
#include "corvane/src/build/clip_compiler.h"
#include "corvane/src/build/node_ops.h"
#include "corvane/src/document/clip/clip.h"
#include "tarnel/src/ops/engine.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace corvane::build
{

namespace
{

using document::clip::mixer::device::DeviceKind;
using namespace nodes;

// Devices that can go on sounding after their input stops.
bool has_tail(DeviceKind kind) noexcept
{
    switch (kind)
    {
    case DeviceKind::filter:
    case DeviceKind::distortion:
    case DeviceKind::bitcrusher:
    case DeviceKind::chorus:
    case DeviceKind::flanger:
    case DeviceKind::delay:
    case DeviceKind::subtractive:
        return true;
    default:
        return false;
    }
}

bool holds_active_tail_device(const document::clip::mixer::Mixer& mixer)
{
    for (const document::ChannelId& id : mixer.channels)
    {
        const document::clip::mixer::MixerChannel* channel = mixer.channel(id);
        base::check(channel != nullptr, "no entry found for key");
        for (const document::clip::mixer::Step& step : channel->steps)
        {
            const document::clip::mixer::device::Device* device = step.kind.as_device();
            if (device != nullptr && !step.bypassed && has_tail(device->kind()))
                return true;
        }
    }
    return false;
}

// The detector's settings: active while a block reaches -60 dB or within 0.15 seconds after one did.
constexpr float gate_threshold_db = -60.0f;
constexpr float gate_hold_seconds = 0.15f;

} // namespace

ExprId compile_tail_gates(ClipCompileContext& context, ExprId core_stage, std::span<const ExprId> outputs)
{
    const document::clip::mixer::Mixer& mixer = context.clip.mixer;
    if (!holds_active_tail_device(mixer))
        return core_stage;
    HirBuilder& builder = context.builder;
    const Ty flag = uniform_ty(PrimitiveType::bool_);
    std::vector<ExprId> gates;
    const std::size_t count = std::min(mixer.outputs.size(), outputs.size());
    for (std::size_t j = 0; j < count; ++j)
    {
        const document::clip::mixer::MixerChannel* channel = mixer.channel(mixer.outputs[j]);
        base::check(channel != nullptr, "no entry found for key");
        const document::data_type::ChannelType type = channel->output_type();
        if (type.is_notes())
            continue;
        const std::uint16_t channels = type.layout() == document::data_type::ChannelLayout::stereo ? 2 : 1;
        gates.push_back(bind_apply(builder,
                                   tarnel::ops::Operator(tarnel::ops::ActivityDetector{
                                       gate_threshold_db, gate_hold_seconds, channels}),
                                   {outputs[j]}, "tail_gate", flag));
    }
    if (gates.empty())
        return core_stage;
    ExprId gate = gates.front();
    if (gates.size() > 1)
    {
        const std::size_t inputs = gates.size();
        gate =
            bind_apply(builder, element_wise<tarnel::ops::Any>(inputs, PrimitiveType::bool_, Timing::uniform),
                       std::move(gates), "tail_gate_any", flag);
    }
    const ExprId gate_stage =
        bind_cast(builder, gate, PrimitiveType::i32, "tail_gate_stage", Timing::uniform);
    return bind_apply(builder, element_wise<tarnel::ops::Max>(2, PrimitiveType::i32, Timing::uniform),
                      {core_stage, gate_stage}, "clip_stage", uniform_ty(PrimitiveType::i32));
}

void compile_playing_states(HirBuilder& builder, ExprId clip_stage)
{
    const Ty flag = uniform_ty(PrimitiveType::bool_);
    const ExprId two = literal(builder, std::int32_t{2});
    const ExprId playing =
        bind_apply(builder, element_wise<tarnel::ops::Equal>(2, PrimitiveType::i32, Timing::uniform),
                   {clip_stage, two}, "playing", flag);
    const tarnel::hir::MemoryId stopped = builder.add_flag_memory("stopped_playing");
    const ExprId before = builder.let_named_in_body(flag, builder.push_expr(tarnel::hir::Load{stopped}),
                                                    "stopped_playing_before");
    const ExprId playing_or_stopped =
        bind_apply(builder, element_wise<tarnel::ops::Any>(2, PrimitiveType::bool_, Timing::uniform),
                   {playing, before}, "playing_or_stopped", flag);
    const ExprId newly_stopped = bind_apply(builder, tarnel::ops::Operator(tarnel::ops::Not{Timing::uniform}),
                                            {playing_or_stopped}, "newly_stopped_playing", flag);
    const ExprId stopped_event = literal(builder, std::int32_t{5});
    const ExprId yes = literal(builder, true);
    std::vector<tarnel::hir::Stmt> then_stmts;
    then_stmts.emplace_back(tarnel::hir::EmitEvent{stopped_event, std::nullopt, {}});
    then_stmts.emplace_back(tarnel::hir::Store{stopped, yes});
    const ExprId report = builder.push_expr(tarnel::hir::If{tarnel::hir::HirBlock{std::move(then_stmts), {}},
                                                            tarnel::hir::HirBlock{}, newly_stopped});
    builder.push_stmt(tarnel::hir::Stmt(tarnel::hir::Eval{report}));
}

} // namespace corvane::build
