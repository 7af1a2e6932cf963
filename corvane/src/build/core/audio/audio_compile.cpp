// The audio core compiled: the engine's audio operator on the clip's body distance.

#include "corvane/src/build/core/audio/audio_compile.h"

#include "base/src/stop.h"
#include "corvane/src/build/core/core_nodes.h"
#include "corvane/src/build/core/shared_pieces.h"
#include "corvane/src/build/core_compile.h"
#include "corvane/src/build/naming.h"
#include "corvane/src/build/shared_compile_state.h"
#include "corvane/src/document/asset/asset_registry.h"
#include "tarnel/src/ops/engine.h"

#include <utility>
#include <vector>

namespace corvane::build::core::audio
{

namespace
{

using namespace nodes;
using document::clip::core::audio::LoadMode;
namespace asset = document::asset;

// The range was checked against the asset before the clip compiled: no negative frame reaches here.
std::uint64_t frame(std::int64_t value) noexcept
{
    // The cast wraps instead of failing: -1 would become the largest 64-bit frame number, so
    // callers must pass checked ranges only.
    return static_cast<std::uint64_t>(value);
}

} // namespace

CompiledCore compile_core(const AudioCore& core, HirBuilder& builder, CoreCompileContext context,
                          SharedCompileState& shared)
{
    // An unknown asset and an asset of another kind both leave the pointer null, so the single
    // check below covers both.
    const asset::AssetEntry* entry = context.assets.get(core.asset_id);
    const auto* meta = entry == nullptr ? nullptr : std::get_if<asset::AudioAssetMeta>(&entry->kind);
    base::check(meta != nullptr, "the build omits a clip whose asset isn't in the registry");
    // The key comes from the clip id, so the operator's state belongs to the clip and not to its
    // place in the function.
    const tarnel::hir::StateKey key = build::state_key_of(context.clip_id);

    // Loading in memory is the default; a stream also carries its prefetch and the frames where
    // head and body start.
    tarnel::ops::LoadMode mode = tarnel::ops::InMemoryLoad{};
    if (const auto* stream = std::get_if<LoadMode::Stream>(&core.load.value))
        mode = tarnel::ops::StreamLoad{stream->prefetch_ms, frame(core.range.head_start),
                                       frame(core.range.body_start)};
    const bool stereo = meta->channel_layout == data_type::ChannelLayout::stereo;
    const tarnel::ops::AudioOperator op{mode,
                                        core.asset_id.uuid,
                                        frame(core.range.head_start),
                                        frame(core.range.body_start),
                                        frame(core.range.tail_start),
                                        frame(core.range.tail_end),
                                        meta->sample_rate,
                                        stereo};
    // The body distance is the only run-time operand; range, sample rate and layout are fixed in
    // the operator at build time.
    const ExprId applied =
        builder.push_expr(tarnel::hir::Apply{{context.body_dist}, tarnel::ops::Operator(op), key});
    // The width must agree with the stereo flag given to the operator: two for stereo, none for
    // mono.
    const Ty audio = Ty::atom_type(
        tarnel::hir::Atom{PrimitiveType::f32, stereo ? std::optional<std::uint16_t>(2) : std::nullopt},
        Timing::stream);
    const Ty playhead = Ty::atom_type(tarnel::hir::Atom{PrimitiveType::f32, 2}, Timing::uniform);
    // The list follows the operator's output order, and the code below reads it by index: 0 tail
    // distance, 1 active flag, 2 audio, 3 playhead. Moving an entry means changing each of those
    // reads.
    const std::vector<ExprId> outputs = builder.let_many(
        builder.body_stmts(),
        {{f32_stream_ty(), "tail_dist"}, {bool_ty(), "active"}, {audio, "output"}, {playhead, "position"}},
        applied);
    base::check(outputs.size() == 4, "the audio operator's four outputs are bound");

    emit_clip_probe(builder, shared, 0, context.clip_id, outputs[3]);

    CompiledCore compiled;
    compiled.summary = CoreSummary{0, 0};
    // The audio is filed as the core's own output; the list of instance outputs stays empty
    // because this core calls no child.
    compiled.core_outputs.emplace(OutputId::checked("output"), outputs[2]);
    compiled.tail = outputs[0];
    compiled.stage = flag_stage_node(builder, outputs[1], "leaf_stage");
    return compiled;
}

} // namespace corvane::build::core::audio
