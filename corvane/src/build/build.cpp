// The build driver: the order of the whole build, the checks that leave clips out, and the assembly of the
// module and its tables.

#include "corvane/src/build/build.h"

#include "base/src/log.h"
#include "base/src/stop.h"
#include "base/src/thread_clock.h"
#include "corvane/src/build/binding_issues.h"
#include "corvane/src/build/build_checks.h"
#include "corvane/src/build/clip_compiler.h"
#include "corvane/src/build/combine.h"
#include "corvane/src/build/core/core_heads.h"
#include "corvane/src/build/function_ids.h"
#include "corvane/src/build/head_duration.h"
#include "corvane/src/build/left_out_causes.h"
#include "corvane/src/build/mixer_compile.h"
#include "corvane/src/build/optimise.h"
#include "corvane/src/build/timing/root_context.h"
#include "corvane/src/build/timing/timing_walk.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/context/context.h"
#include "corvane/src/document/dependency/clip_graph.h"
#include "corvane/src/document/document.h"
#include "tarnel/src/hir/lower/module.h"
#include "tarnel/src/hir/typecheck/typecheck.h"
#include "tarnel/src/mir/opt/pipeline.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

namespace corvane::build
{

namespace
{

using document::ClipId;
using document::DocumentIssue;
using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Timing;
using tarnel::hir::Ty;

constexpr std::string_view log_target = "corvane::build";

LeaveOutReason issue(DocumentIssue issue)
{
    return LeaveOutReason{LeaveOutReason::Issue{std::move(issue)}};
}

// The document's tempo, which every read document holds as a decimal.
float document_tempo(const document::Document& document)
{
    const document::ScalarValue& held = document::clip::context::Context::first_held(document.context_values);
    const float* tempo = held.as_decimal();
    if (tempo == nullptr)
        base::fatal_stop(
            std::string("internal error: entered unreachable code: Tempo is held as a decimal, not ") +
            std::string(document::name(held.kind())));
    return *tempo;
}

// An audio core's asset must be known, playable and hold the core's whole range: the audio operator's
// boundaries are unsigned frames of the asset, in order, and a rate of 0 would be divided by.
std::optional<DocumentIssue> audio_asset_issue(const document::clip::Clip& clip,
                                               const document::asset::AssetRegistry& assets)
{
    const auto* core = std::get_if<document::clip::core::audio::AudioCore>(&clip.core.value());
    if (core == nullptr)
        return std::nullopt;
    const document::asset::AssetEntry* entry = assets.get(core->asset_id);
    const auto* meta =
        entry == nullptr ? nullptr : std::get_if<document::asset::AudioAssetMeta>(&entry->kind);
    if (meta == nullptr || meta->sample_rate == 0)
        return DocumentIssue{DocumentIssue::MissingAsset{core->asset_id}};
    const document::clip::core::audio::ClipRange& range = core->range;
    const bool ordered = 0 <= range.head_start && range.head_start <= range.body_start &&
                         range.body_start <= range.tail_start && range.tail_start <= range.tail_end;
    // The operator moves frames to the engine's rate, a 32-bit count of hertz, and stops when one does not
    // fit in 64 bits; a range that ends within 2^31 seconds of the asset moves at any engine rate.
    const bool movable = ordered && (static_cast<unsigned __int128>(range.tail_end) << 32) <
                                        (static_cast<unsigned __int128>(meta->sample_rate) << 63);
    if (!movable || static_cast<std::uint64_t>(range.tail_end) > meta->duration_frames)
        return DocumentIssue{DocumentIssue::ClipRangePastAssetEnd{core->asset_id}};
    return std::nullopt;
}

// A clip's head and the head function it asks for, when there is one; the function is shared with the build
// state, which keeps it with the clip.
struct ClipHead
{
    HeadEntry entry;
    std::shared_ptr<const tarnel::hir::HirFunction> function;
};

// Whether the clip plays nothing and its head, asked of its core; a clip that plays nothing keeps no head
// function.
base::Result<ClipHead, DocumentIssue> clip_head(const document::clip::Clip& clip, const ClipId& id,
                                                const document::Document& document, const HeadTable& heads)
{
    HeadDurationState state(clip, id, document, heads, document.assets);
    const bool silent = core::plays_nothing(clip.core, state);
    core::HeadDurationResult head = core::head_duration(clip.core, state);
    if (!head.ok())
        return base::fail(DocumentIssue{DocumentIssue::DanglingSource{std::move(head).error()}});
    if (silent)
        return ClipHead{HeadEntry{HeadDuration{HeadDuration::Zero{}}, true}, nullptr};
    ClipHead result{HeadEntry{std::move(*head), false}, nullptr};
    if (state.pending_function)
        result.function =
            std::make_shared<const tarnel::hir::HirFunction>(std::move(*state.pending_function));
    return result;
}

// The result types of a clip's function: the tail distance, the stage, then each mixer output's channel.
std::vector<Ty> clip_result_types(const document::clip::Clip& clip)
{
    std::vector<Ty> types{Ty::scalar(PrimitiveType::f32, Timing::stream),
                          Ty::scalar(PrimitiveType::i32, Timing::uniform)};
    for (const document::ChannelId& output : clip.mixer.outputs)
    {
        const document::clip::mixer::MixerChannel* channel = clip.mixer.channel(output);
        base::check(channel != nullptr, "a mixer's output channel is a channel of the mixer");
        types.push_back(channel_value_type(channel->output_type()));
    }
    return types;
}

// After a failed lowering: which clip's function fails its type check, for the log.
void log_failing_functions(const tarnel::hir::HirModule& module,
                           const std::unordered_map<tarnel::hir::FunctionId, ClipId>& clips)
{
    auto context = tarnel::hir::typecheck::build_module_context(module);
    if (!context.ok())
    {
        base::log::error(log_target, "The module's function signatures do not check");
        return;
    }
    for (const auto& [id, function] : module.functions())
    {
        if (!function || tarnel::hir::typecheck::typecheck_function(*context, *function).ok())
            continue;
        auto clip = clips.find(id);
        base::log::error(log_target, "A clip function does not type-check",
                         {{"function", function->name},
                          {"function_id", id.value},
                          {"clip", clip == clips.end() ? std::string("none") : clip->second.to_string()}});
    }
}

// Every clip in id order timed as a root, but those left out for a cycle or a dangling instance: the walk
// never recurses around a cycle or into a missing clip.
timing::ClipTimings time_clips(const document::Document& document, const LeftOutMap& left_out)
{
    timing::TimingContext walk(document, left_out);
    std::vector<ClipId> ids;
    ids.reserve(document.clips.size());
    for (const auto& [id, clip] : document.clips)
        ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    timing::ClipTimings timings;
    for (const ClipId& id : ids)
    {
        if (auto reason = left_out.find(id); reason != left_out.end())
            if (const auto* own = std::get_if<LeaveOutReason::Issue>(&reason->second.value);
                own != nullptr &&
                (std::holds_alternative<DocumentIssue::DependencyCycle>(own->issue.value) ||
                 std::holds_alternative<DocumentIssue::DanglingInstanceRef>(own->issue.value)))
                continue;
        const document::clip::Clip& clip = document.clips.at(id);
        const timing::InputContext context = timing::root_input_context(id, clip, document_tempo(document));
        timings.roots.emplace(id, timing::time_root(walk, id, clip, context));
    }
    timings.records = std::move(walk.records);
    return timings;
}

// The calling thread's processor milliseconds since the last lap, read only when the caller asked for the
// steps' times: the build runs on the calling thread alone, so the laps add up to its own processor time,
// whatever else the machine runs.
class BuildStepClock
{
public:
    explicit BuildStepClock(bool running) : running_(running)
    {
        if (running_)
            last_ = base::ThreadCpuClock::now();
    }

    double lap()
    {
        if (!running_)
            return 0.0;
        const base::ThreadCpuClock::time_point now = base::ThreadCpuClock::now();
        const double elapsed = std::chrono::duration<double, std::milli>(now - last_).count();
        last_ = now;
        return elapsed;
    }

private:
    bool running_;
    base::ThreadCpuClock::time_point last_;
};

struct ArenaSizes
{
    std::size_t exprs = 0;
    std::size_t variables = 0;
    std::size_t body_statements = 0;
};

// What a clip's function is made of, coarsely: its core's kind, its instances and its mixer's steps. Clips
// alike in these build functions of nearly the same size.
using ClipParts = std::tuple<std::size_t, std::size_t, std::size_t>;

ClipParts clip_parts(const document::clip::Clip& clip)
{
    std::size_t steps = 0;
    for (const auto& [id, channel] : clip.mixer.channel_records)
        steps += channel.steps.size();
    return {clip.core.kind(), clip.instances.size(), steps};
}

// What a clip adds to the module and to the build's tables, compiled now or kept from an earlier build.
struct ClipTables
{
    const tarnel::hir::FunctionId function_id;
    std::shared_ptr<const CompiledClipRecord> record;
    std::vector<tarnel::data_type::Scalar> parameter_defaults;
};

// The build's map of one kind of key: `last` without `gone`, the keys of the clips not kept, joined by `now`,
// the keys of the clips compiled. A compiled clip was not kept, so a key of `now` that `last` holds is one of
// `gone`, which are distinct keys of `last`: when `now` has as many keys as `gone` and `last` holds each
// under the same id (an edit of values alone), the result is `last` itself, shared instead of copied.
template <class Key>
std::shared_ptr<const std::unordered_map<Key, ParamId>>
carried_over(const std::shared_ptr<const std::unordered_map<Key, ParamId>>& last,
             std::unordered_map<Key, ParamId>& now, const std::vector<Key>& gone)
{
    const bool same_keys =
        now.size() == gone.size() && std::ranges::all_of(now,
                                                         [&](const auto& entry)
                                                         {
                                                             const auto found = last->find(entry.first);
                                                             return found != last->end() &&
                                                                    found->second == entry.second;
                                                         });
    if (same_keys)
        return last;
    auto next = std::make_shared<std::unordered_map<Key, ParamId>>(*last);
    for (const Key& key : gone)
        next->erase(key);
    next->merge(now);
    base::check(now.empty(), "a compiled clip's parameter key is not one of a kept clip");
    return next;
}

// The build's parameter maps, carried over from the last build's past the clips it kept that this build did
// not keep.
void carry_parameters_over(BuildState& state, SharedCompileState& shared,
                           const std::unordered_map<ClipId, KeptClip>& not_kept, Build& build)
{
    std::vector<DeviceParamKey> devices;
    std::vector<DepthParamKey> depths;
    std::vector<ModulatorParamKey> modulators;
    for (const auto& [id, entry] : not_kept)
    {
        for (const auto& [path, param] : entry.record->device_params)
            devices.push_back(DeviceParamKey{id, path});
        for (const auto& [key, param] : entry.record->depth_parameters)
            depths.push_back(key);
        for (const auto& [key, param] : entry.record->rate_parameters)
            modulators.push_back(key);
    }
    build.device_params = carried_over(state.last_device_params, shared.device_params, devices);
    build.depth_params = carried_over(state.last_depth_params, shared.depth_params, depths);
    build.modulator_params = carried_over(state.last_modulator_params, shared.modulator_params, modulators);
}

} // namespace

document::InstanceId smallest_dangling_instance(const document::Document& document, const ClipId& id)
{
    const document::clip::Clip* clip = document.clip(id);
    std::optional<document::InstanceId> smallest;
    if (clip != nullptr)
        for (const auto& [instance_id, instance] : clip->instances)
            if (document.clip(instance.clip) == nullptr && (!smallest || instance_id < *smallest))
                smallest = instance_id;
    base::check(smallest.has_value(), "a clip with a dangling reference has an instance of a missing clip");
    return *smallest;
}

const document::clip::Clip& clip_in(const document::Document& document, const ClipId& id)
{
    const document::clip::Clip* clip = document.clip(id);
    base::check(clip != nullptr, "Compiled Clip should be in Document");
    return *clip;
}

tarnel::hir::ParamTable changed_parameters(const tarnel::hir::ParamTable& last, std::vector<ParamId> gone,
                                           std::vector<std::pair<ParamId, tarnel::data_type::Scalar>> added)
{
    using Entry = std::pair<ParamId, tarnel::data_type::Scalar>;
    const auto defined_twice = [](ParamId id)
    { base::fatal_stop("Parameter at id " + std::to_string(id.value) + " is already defined"); };
    std::ranges::sort(gone);
    std::ranges::sort(added, {}, &Entry::first);
    if (const auto twice = std::ranges::adjacent_find(added, {}, &Entry::first); twice != added.end())
        defined_twice(twice->first);
    std::vector<Entry> entries;
    entries.reserve(last.size() + added.size());
    auto next_gone = gone.begin();
    auto next_added = added.begin();
    for (const Entry& entry : last)
    {
        while (next_added != added.end() && next_added->first < entry.first)
            entries.push_back(*next_added++);
        while (next_gone != gone.end() && *next_gone < entry.first)
            ++next_gone;
        const bool is_gone = next_gone != gone.end() && *next_gone == entry.first;
        if (next_added != added.end() && next_added->first == entry.first)
        {
            if (!is_gone)
                defined_twice(entry.first);
            entries.push_back(*next_added++);
        }
        else if (!is_gone)
            entries.push_back(entry);
    }
    entries.insert(entries.end(), next_added, added.end());
    return tarnel::hir::ParamTable::from_sorted(std::move(entries));
}

std::string_view BuildError::message() const noexcept
{
    return "HIR module lowering failed";
}

base::Result<Build, BuildError> compile_document(const document::Document& document, BuildState& state)
{
    BuildPhaseTimes times;
    BuildStepClock clock(state.phase_times != nullptr);
    SharedCompileState shared;
    shared.tempo = document_tempo(document);
    if (state.options.collect_probes)
        shared.probes.emplace();
    // The last successful build's parameter maps hold exactly the entries of the clips it keeps for this one
    // (a failed build keeps none): this build enters only the parameters of the clips it compiles, and starts
    // its maps from the last ones without the entries of the clips it does not keep, instead of hashing every
    // clip's keys again.
    const bool from_last = !state.kept_clips.empty();
    if (!from_last)
    {
        // Sized up front, the tables are not rehashed as they fill, which would hash every key again.
        // A first build enters every active device's parameters, which outnumber all other keys.
        std::size_t device_params = 0;
        if (!state.options.fixed_parameters)
        {
            for (const auto& [id, clip] : document.clips)
                device_params += active_device_params(clip.mixer);
            state.param_registry.reserve_device_clips(document.clips.size());
        }
        shared.device_params.reserve(std::max(state.last_device_params->size(), device_params));
        shared.depth_params.reserve(state.last_depth_params->size());
        shared.modulator_params.reserve(state.last_modulator_params->size());
    }
    tarnel::hir::HirModule table;

    // Clips in a cycle or holding an instance of a missing clip, and every clip holding one of them.
    const document::dependency::ClipGraph graph = document::dependency::build_clip_graph(document);
    const std::unordered_set<ClipId> cycles = document::dependency::clip_graph_sccs(graph);
    std::unordered_set<ClipId> seeds = cycles;
    seeds.insert(graph.missing.begin(), graph.missing.end());
    LeftOutMap left_out;
    for (const ClipId& seed : seeds)
        left_out.emplace(seed, cycles.contains(seed) ? issue(DocumentIssue{DocumentIssue::DependencyCycle{}})
                                                     : issue(DocumentIssue{DocumentIssue::DanglingInstanceRef{
                                                           smallest_dangling_instance(document, seed)}}));
    const std::unordered_set<ClipId> blocked = document::dependency::clip_dependents_closure(graph, seeds);
    std::unordered_set<ClipId> all_but_holders(graph.nodes().begin(), graph.nodes().end());
    for (const ClipId& clip : blocked)
        if (!seeds.contains(clip))
            all_but_holders.erase(clip);
    // Children before holders, so that every child's reason is final when a holder asks.
    for (const ClipId& holder : document::dependency::compile_order(graph, all_but_holders))
        left_out.emplace(holder, LeaveOutReason{LeaveOutReason::DependsOnLeftOut{
                                     left_out_causes(clip_in(document, holder), left_out)}});
    const std::vector<ClipId> order = document::dependency::compile_order(graph, blocked);
    times.graph_ms = clock.lap();

    std::vector<ClipId> compiled_now;
    state.head_table.clear();
    state.clip_functions.clear();
    // Which clip took each function id so far, to name it when a later clip collides.
    std::unordered_map<tarnel::hir::FunctionId, ClipId> function_clips;
    // The functions of the clips taken from the state, and what this build keeps for the next one.
    std::unordered_set<tarnel::hir::FunctionId> reused;
    std::unordered_map<ClipId, KeptClip> kept_now;
    kept_now.reserve(order.size());
    // Whether every clip compiled so far is timed as the last build timed it.
    bool timed_as_before = from_last && state.last_timings != nullptr;
    // Enters a compiled clip, its head function and its tables; its function is defined already. A kept
    // clip's parameter keys are in the last build's maps already, and its parameters in the last table.
    const auto record_clip =
        [&](const ClipId& id, const document::clip::Clip& clip, ClipHead head, ClipTables tables, bool kept)
    {
        state.head_table[id] = head.entry;
        // Notes and timeline cores keep their own tempo.
        const auto& core = clip.core.value();
        if (std::holds_alternative<document::clip::core::notes::NotesCore>(core) ||
            std::holds_alternative<document::clip::core::timeline::Timeline>(core))
            shared.own_tempo_clips.insert(id);
        state.clip_functions[id] = tables.function_id;
        function_clips.emplace(tables.function_id, id);
        if (head.function)
        {
            const tarnel::hir::FunctionId head_id = head_function_id(id);
            table.declare_function(head_id);
            table.define_function(head_id, std::move(head.function));
            function_clips.emplace(head_id, id);
        }
        if (!kept)
        {
            for (const auto& [path, param] : tables.record->device_params)
                shared.device_params.emplace(DeviceParamKey{id, path}, param);
            shared.depth_params.insert(tables.record->depth_parameters.begin(),
                                       tables.record->depth_parameters.end());
            shared.modulator_params.insert(tables.record->rate_parameters.begin(),
                                           tables.record->rate_parameters.end());
        }
        shared.clip_functions[id] = tables.function_id;
        shared.compiled_clips[id] = std::move(tables.record);
        shared.input_defaults[id] = std::move(tables.parameter_defaults);
    };
    // The arena sizes of the last function compiled for each kind of clip. A project repeats a few kinds of
    // clip many times, so a function starts with the room the last one alike took, instead of growing from
    // empty and moving every expression it has made at each growth.
    std::map<ClipParts, ArenaSizes> arena_sizes;
    // Copied or hand-edited projects may repeat an id's low half; the first clip keeps the id.
    const auto function_id_taken = [&](const ClipId& id, bool has_head_function)
    {
        auto taken = function_clips.find(clip_function_id(id));
        if (taken == function_clips.end() && has_head_function)
            taken = function_clips.find(head_function_id(id));
        if (taken == function_clips.end())
            return false;
        base::log::warn(log_target, "A clip's function id is taken by another clip; the clip is left out",
                        {{"clip", id.to_string()}, {"holder", taken->second.to_string()}});
        left_out.emplace(id, LeaveOutReason{LeaveOutReason::FunctionIdCollision{taken->second}});
        return true;
    };
    for (const ClipId& id : order)
    {
        const document::clip::Clip& clip = clip_in(document, id);
        if (std::vector<ClipId> causes = left_out_causes(clip, left_out); !causes.empty())
        {
            left_out.emplace(id, LeaveOutReason{LeaveOutReason::DependsOnLeftOut{std::move(causes)}});
            continue;
        }

        // A clip whose compile would read what it read last time passed the checks then and has the same
        // head: neither is worked out again.
        const tarnel::hir::FunctionId function_id = clip_function_id(id);
        const CompileSetting setting{shared.probes ? std::optional(shared.probes->size()) : std::nullopt,
                                     state.options};
        auto kept = state.kept_clips.find(id);
        if (kept != state.kept_clips.end() && state.last_functions.contains(function_id) &&
            same_compile_inputs(kept->second.inputs, clip, document, state.head_table, state.clip_functions,
                                setting))
        {
            KeptClip& entry = kept->second;
            if (function_id_taken(id, entry.head_function != nullptr))
                continue;
            table.declare_function(function_id);
            table.define_function(function_id, entry.function);
            if (shared.probes)
                shared.probes->insert(shared.probes->end(), entry.probes.begin(), entry.probes.end());
            reused.insert(function_id);
            // Its head function is the same too, and so is what the last build lowered and optimised of it.
            if (const tarnel::hir::FunctionId head_id = head_function_id(id);
                entry.head_function != nullptr && state.last_functions.contains(head_id))
                reused.insert(head_id);
            ++times.reused_clips;
            record_clip(id, clip, ClipHead{entry.inputs.own_head, entry.head_function},
                        ClipTables{function_id, entry.record, entry.parameter_defaults}, true);
            kept_now.insert(state.kept_clips.extract(kept));
            continue;
        }

        timed_as_before = timed_as_before && kept != state.kept_clips.end() &&
                          same_timing_inputs(kept->second.inputs, clip, document);
        if (std::optional<DocumentIssue> asset = audio_asset_issue(clip, document.assets))
        {
            left_out.emplace(id, issue(std::move(*asset)));
            continue;
        }
        if (std::vector<BindingIssue> bindings = clip_binding_issues(clip, document); !bindings.empty())
        {
            left_out.emplace(id, issue(std::move(bindings.front().second)));
            continue;
        }
        base::Result<ClipHead, DocumentIssue> head = clip_head(clip, id, document, state.head_table);
        if (!head.ok())
        {
            left_out.emplace(id, issue(std::move(head).error()));
            continue;
        }
        if (function_id_taken(id, head->function != nullptr))
            continue;

        std::vector<Ty> result_types = clip_result_types(clip);
        base::check(result_types.size() >= 2,
                    "Clip output data types always include tail distance and stage");
        tarnel::hir::HirBuilder builder(clip_function_name(clip.name, id), std::move(result_types));
        ArenaSizes& sizes = arena_sizes[clip_parts(clip)];
        builder.reserve(sizes.exprs, sizes.variables, sizes.body_statements);
        const tarnel::hir::ExprId body_dist =
            builder.add_param(Ty::scalar(PrimitiveType::f32, Timing::stream), "body_dist");
        const tarnel::hir::ExprId trigger_key =
            builder.add_param(Ty::scalar(PrimitiveType::i64, Timing::stream), "trigger_key");
        const tarnel::hir::ExprId instance_key =
            builder.add_param(Ty::scalar(PrimitiveType::i64, Timing::stream), "instance_key");
        const tarnel::hir::ExprId tempo =
            builder.add_param(Ty::scalar(PrimitiveType::f32, Timing::stream), "tempo");
        base::Result<CompiledClip, DocumentIssue> compiled = compile_clip(
            ClipCompileContext{std::move(builder), document, state.head_table, head->entry,
                               state.clip_functions, shared, document.assets, state.param_registry, clip, id,
                               body_dist, trigger_key, instance_key, tempo, state.options.fixed_parameters});
        if (!compiled.ok())
        {
            left_out.emplace(id, issue(std::move(compiled).error()));
            continue;
        }

        sizes = ArenaSizes{compiled->function.exprs.size(), compiled->function.variables.size(),
                           compiled->function.body.stmts.size()};
        auto function = std::make_shared<const tarnel::hir::HirFunction>(std::move(compiled->function));
        auto record = std::make_shared<const CompiledClipRecord>(std::move(compiled->record));
        KeptClip entry{
            compile_inputs(clip, document, state.head_table, state.clip_functions, head->entry, setting),
            function,
            head->function,
            record,
            compiled->parameter_defaults,
            compiled->live_parameters,
            {},
            state.generation};
        if (shared.probes)
            entry.probes.assign(shared.probes->begin() + static_cast<std::ptrdiff_t>(*setting.probes_before),
                                shared.probes->end());
        kept_now.insert_or_assign(id, std::move(entry));
        compiled_now.push_back(id);
        table.declare_function(function_id);
        table.define_function(function_id, std::move(function));
        record_clip(id, clip, std::move(*head),
                    ClipTables{function_id, std::move(record), std::move(compiled->parameter_defaults)},
                    false);
    }
    // The clips left out or gone from the document keep nothing; the entries of the last build's clips that
    // this one did not keep tell which of the last parameter keys and parameters are gone. The last module's
    // parameters are those of the clips the last build kept: this build's are those without the clips it did
    // not keep, with the clips it compiled.
    const std::unordered_map<ClipId, KeptClip> not_kept =
        std::exchange(state.kept_clips, std::move(kept_now));
    std::vector<ParamId> gone_params;
    for (const auto& [id, entry] : not_kept)
        for (const auto& [param, value] : entry.live_parameters)
            gone_params.push_back(param);
    std::vector<std::pair<ParamId, tarnel::data_type::Scalar>> added_params;
    for (const ClipId& id : compiled_now)
    {
        const auto& live = state.kept_clips.at(id).live_parameters;
        added_params.insert(added_params.end(), live.begin(), live.end());
    }
    table.parameters = changed_parameters(from_last ? state.last_params : tarnel::hir::ParamTable{},
                                          std::move(gone_params), std::move(added_params));

    times.hir_ms = clock.lap();
    // Each function is optimised as soon as it is lowered, while it is still in the cache; the functions are
    // independent, so the result is the same as optimising them all afterwards. The optimiser's time is
    // counted apart from the lowering's.
    const std::vector<std::unique_ptr<tarnel::mir::opt::Pass>> passes =
        state.options.optimize ? tarnel::mir::opt::make_passes(tarnel::mir::opt::SimplifyOptions{
                                     state.options.assume_finite, state.options.ignore_zero_sign})
                               : std::vector<std::unique_ptr<tarnel::mir::opt::Pass>>{};
    double optimise_ms = 0.0;
    const auto optimise = [&](tarnel::hir::FunctionId id, tarnel::mir::MirFunction& function)
    {
        BuildStepClock step(state.phase_times != nullptr);
        times.sweeps += optimise_function(id, function, passes, function_clips);
        optimise_ms += step.lap();
    };
    auto lowered =
        tarnel::hir::lower::lower_functions(table, state.lowering_scratch, reused,
                                            state.options.optimize ? tarnel::hir::lower::EachLowered(optimise)
                                                                   : tarnel::hir::lower::EachLowered());
    times.lowering_ms = clock.lap() - optimise_ms;
    if (!lowered.ok())
    {
        // What this build compiled was never lowered, and the last functions stay those of the build before.
        state.kept_clips.clear();
        state.last_timings.reset();
        log_failing_functions(table, function_clips);
        return base::fail(BuildError{BuildError::LoweringFailed{
            std::make_shared<const tarnel::hir::lower::LowerError>(std::move(lowered).error())}});
    }
    tarnel::mir::MirModule module;
    module.params = std::move(lowered->params);
    for (auto& [id, function] : lowered->functions)
        module.functions.emplace(id, std::make_shared<const tarnel::mir::MirFunction>(std::move(function)));
    // A reused clip's function is the one its last build optimised, under the same options, and shared.
    for (const tarnel::hir::FunctionId id : reused)
        module.functions.emplace(id, state.last_functions.at(id));
    times.functions = module.functions.size();
    times.passes_ms = clock.lap() + optimise_ms;
    state.last_functions = module.functions;
    state.last_params = module.params;

    Build build;
    if (shared.probes)
        build.probes = std::move(*shared.probes);
    for (const auto& [id, entry] : state.head_table)
        build.heads.emplace(id, entry.head);
    if (from_last)
        carry_parameters_over(state, shared, not_kept, build);
    else
    {
        build.device_params = std::make_shared<const DeviceParamMap>(std::move(shared.device_params));
        build.depth_params = std::make_shared<const DepthParamMap>(std::move(shared.depth_params));
        build.modulator_params =
            std::make_shared<const ModulatorParamMap>(std::move(shared.modulator_params));
    }
    state.last_device_params = build.device_params;
    state.last_depth_params = build.depth_params;
    state.last_modulator_params = build.modulator_params;
    build.clip_functions = std::move(shared.clip_functions);
    build.compiled_clips = std::move(shared.compiled_clips);
    build.input_defaults = std::move(shared.input_defaults);
    build.own_tempo_clips = std::move(shared.own_tempo_clips);
    build.tempo = shared.tempo;
    times.other_ms = clock.lap();
    // Each clip of the last build is in this one (none was left out either time, and they are as many), and
    // each is timed as before.
    times.timings_kept =
        timed_as_before && left_out.empty() && state.last_timings->roots.size() == document.clips.size() &&
        std::bit_cast<std::uint32_t>(state.last_timings_tempo) == std::bit_cast<std::uint32_t>(shared.tempo);
    if (times.timings_kept)
        build.timings = state.last_timings;
    else
    {
        build.timings = std::make_shared<const timing::ClipTimings>(time_clips(document, left_out));
        if (left_out.empty())
            state.last_timings = build.timings;
        else
            state.last_timings.reset();
        state.last_timings_tempo = shared.tempo;
    }
    times.timing_ms = clock.lap();
    build.hir = std::move(table);
    build.module = std::move(module);
    build.left_out = std::move(left_out);
    times.other_ms += clock.lap();
    if (state.phase_times != nullptr)
        *state.phase_times = times;
    return build;
}

} // namespace corvane::build
