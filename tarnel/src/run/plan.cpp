// Preparing the execution plan: which stages are uniform scalar or stream arithmetic or uniform scalar
// comparisons and truth folds, with their operands' places and kernels. Compiling or control thread.

#include "tarnel/src/run/plan.h"

#include "tarnel/src/data_type/conversion.h"
#include "tarnel/src/program/program.h"
#include "tarnel/src/run/direct_outputs.h"
#include "tarnel/src/run/plan_find_wide.h"
#include "tarnel/src/run/processor.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

namespace tarnel::run
{
namespace
{

using data_type::PrimitiveType;
using program::Stage;
using program::StageOperand;

// Whether a register, input, memory or stage index fits the plan's 32 bits.
bool fits_index(std::uint64_t index)
{
    return index <= UINT32_MAX;
}

// Where the operand is read, when the plan can say so before the run: a one-element constant of the
// stage's element type, a register of the pipeline, or a pipeline input (whose view is looked at when the
// stage runs). Anything else leaves the stage to the interpreter.
std::optional<PlannedOperand> plan_operand(const StageOperand& operand, PrimitiveType element,
                                           std::uint64_t register_count, std::uint16_t splat_width = 0)
{
    // A stream stage of `splat_width` channels reads a splat of its width, every element the one value, as
    // it reads that value.
    if (const auto* splat = operand.as<StageOperand::SplatConstant>())
    {
        if (splat_width == 0 || splat->channels != splat_width || splat->value.element_type() != element ||
            element == PrimitiveType::unit)
            return std::nullopt;
        PlannedOperand planned{PlannedOperand::Source::constant, 0, 0};
        std::uint64_t bits = splat->value.bits();
        for (std::size_t i = 0; i < data_type::element_size(element); ++i)
            reinterpret_cast<unsigned char*>(&planned.bits)[i] = static_cast<unsigned char>(bits >> (8 * i));
        return planned;
    }
    if (const auto* constant = operand.as<StageOperand::Constant>())
    {
        if (constant->values.element_type() != element || constant->values.size() != 1)
            return std::nullopt;
        PlannedOperand planned{PlannedOperand::Source::constant, 0, 0};
        std::span<const std::byte> bytes = constant->values.bytes();
        std::memcpy(&planned.bits, bytes.data(), std::min(bytes.size(), sizeof planned.bits));
        return planned;
    }
    if (const auto* reg = operand.as<StageOperand::Register>())
    {
        if (reg->index.index() >= register_count || !fits_index(reg->index.index()))
            return std::nullopt;
        return PlannedOperand{PlannedOperand::Source::reg, static_cast<std::uint32_t>(reg->index.index()), 0};
    }
    if (const auto* input = operand.as<StageOperand::PipelineInput>())
    {
        if (!fits_index(input->index))
            return std::nullopt;
        return PlannedOperand{PlannedOperand::Source::input, static_cast<std::uint32_t>(input->index), 0};
    }
    if (operand.as<StageOperand::SegmentLength>() != nullptr && element == PrimitiveType::i32)
        return PlannedOperand{PlannedOperand::Source::segment_length, 0, 0};
    return std::nullopt;
}

// The element type of a constant, a splat or a pipeline input, as the program declares it; unit for any
// other operand.
PrimitiveType declared_type(const StageOperand& operand, const program::Pipeline& pipeline)
{
    if (const auto* constant = operand.as<StageOperand::Constant>())
        return constant->values.element_type();
    if (const auto* splat = operand.as<StageOperand::SplatConstant>())
        return splat->value.element_type();
    if (operand.as<StageOperand::SegmentLength>() != nullptr)
        return PrimitiveType::i32;
    if (const auto* input = operand.as<StageOperand::PipelineInput>())
    {
        if (input->index >= pipeline.input_port_types.size())
            return PrimitiveType::unit;
        const ops::AtomType* atom = pipeline.input_port_types[input->index].as_atom();
        return atom != nullptr ? atom->element : PrimitiveType::unit;
    }
    return PrimitiveType::unit;
}

// What writes each register of a pipeline, gathered in one pass: the element types Process and Call
// stages give it (unit for a writer that names none), and the sources of the Copies into it.
struct RegisterWrites
{
    std::vector<std::optional<PrimitiveType>> typed; // none: no typed writer; unit: writers disagree
    std::vector<std::vector<const StageOperand*>> copies;

    explicit RegisterWrites(const program::Pipeline& pipeline)
        : typed(pipeline.register_count), copies(pipeline.register_count)
    {
        for (const Stage& stage : pipeline.stages)
        {
            if (const auto* copy = stage.as<Stage::Copy>())
            {
                if (copy->dest.index() < copies.size())
                    copies[copy->dest.index()].push_back(&copy->source);
                continue;
            }
            const std::vector<program::PortType>* types = nullptr;
            // The element type of a stage of one result that says it without port types.
            std::optional<PrimitiveType> single;
            if (const auto* process = stage.as<Stage::Process>())
                types = &process->output_types;
            else if (const auto* call = stage.as<Stage::Call>())
                types = &call->output_types;
            else if (const auto* load = stage.as<Stage::Load>())
                single = load->memory < pipeline.memories.size()
                             ? pipeline.memories[load->memory].element_type()
                             : PrimitiveType::unit;
            else if (const auto* cast = stage.as<Stage::Cast>())
                single = cast->to.element;
            else if (stage.as<Stage::FindFirst>() != nullptr)
                single = PrimitiveType::i32;
            else if (const auto* reduce = stage.as<Stage::ReduceAt>())
                single = declared_type(reduce->source, pipeline);
            else if (const auto* first = stage.as<Stage::ReduceFirst>())
                single = declared_type(first->source, pipeline);
            else if (const auto* last = stage.as<Stage::ReduceLast>())
                single = declared_type(last->source, pipeline);
            std::span<const program::RegisterIndex> written = stage.written_registers();
            for (std::size_t i = 0; i < written.size(); ++i)
            {
                if (written[i].index() >= typed.size())
                    continue;
                const ops::AtomType* atom =
                    types != nullptr && i < types->size() ? (*types)[i].as_atom() : nullptr;
                PrimitiveType element =
                    atom != nullptr ? atom->element : single.value_or(PrimitiveType::unit);
                std::optional<PrimitiveType>& slot = typed[written[i].index()];
                slot = !slot || *slot == element ? element : PrimitiveType::unit;
            }
        }
    }
};

// The element type an operand of a Bool-writing stage is read as, when the program says it: a constant's
// own, the type every writer of the register gives it (a Copy that of its source, followed a few steps), or
// the pipeline input's port type. Unit when it cannot say; the run checks each view anyway, so this only
// picks the kernel.
PrimitiveType operand_type(const StageOperand& operand, const program::Pipeline& pipeline,
                           const RegisterWrites& writes, int depth = 0)
{
    const auto* reg = operand.as<StageOperand::Register>();
    if (reg == nullptr)
        return declared_type(operand, pipeline);
    if (reg->index.index() >= writes.typed.size())
        return PrimitiveType::unit;
    std::optional<PrimitiveType> found = writes.typed[reg->index.index()];
    for (const StageOperand* source : writes.copies[reg->index.index()])
    {
        PrimitiveType copied =
            depth < 4 ? operand_type(*source, pipeline, writes, depth + 1) : PrimitiveType::unit;
        found = !found || *found == copied ? copied : PrimitiveType::unit;
        if (*found == PrimitiveType::unit)
            return PrimitiveType::unit;
    }
    return found.value_or(PrimitiveType::unit);
}

template <class From, class To> bool scalar_cast(const void* a, const void*, void* out) noexcept
{
    From x;
    std::memcpy(&x, a, sizeof x);
    To y = data_type::convert_element<To>(x);
    std::memcpy(out, &y, sizeof y);
    return true;
}

// The conversion of one element as a Cast converts it, or null for a pair without one.
ScalarKernel cast_kernel(PrimitiveType from, PrimitiveType to) noexcept
{
    ScalarKernel kernel = nullptr;
    if (from == PrimitiveType::unit || to == PrimitiveType::unit || !data_type::has_conversion(from, to))
        return kernel;
    data_type::dispatch_element_type(
        from,
        [&](auto from_tag)
        {
            using From = typename decltype(from_tag)::type;
            data_type::dispatch_element_type(
                to,
                [&](auto to_tag)
                {
                    using To = typename decltype(to_tag)::type;
                    if constexpr (data_type::has_conversion_v<From, To> &&
                                  !std::is_same_v<From, data_type::UnitElement> &&
                                  !std::is_same_v<To, data_type::UnitElement>)
                        kernel = scalar_cast<From, To>;
                });
        });
    return kernel;
}

// The element type of one-element memory `memory` of the pipeline, or unit for any other.
PrimitiveType cell_element(const program::Pipeline& pipeline, std::uint64_t memory)
{
    if (memory >= pipeline.memories.size() || !fits_index(memory) || pipeline.memories[memory].size() != 1)
        return PrimitiveType::unit;
    return pipeline.memories[memory].element_type();
}

// A Switch on a value the plan can place, all of whose arms are I32 patterns (any other is the
// interpreter's error), its arms appended to `arms`.
StagePlan plan_switch(const Stage::Switch& stage, std::uint64_t register_count, std::vector<PlannedArm>& arms)
{
    std::optional<PlannedOperand> scrutinee =
        plan_operand(stage.scrutinee, PrimitiveType::i32, register_count);
    if (!scrutinee || !fits_index(stage.default_target) || !fits_index(arms.size()) ||
        !fits_index(stage.arms.size()))
        return {};
    for (const Stage::SwitchArm& arm : stage.arms)
        if (arm.pattern.element_type() != PrimitiveType::i32 || !fits_index(arm.target))
            return {};
    StagePlan plan;
    plan.action = PlannedAction::switch_;
    plan.element = PrimitiveType::i32;
    plan.operands[0] = *scrutinee;
    plan.memory = static_cast<std::uint32_t>(arms.size());
    plan.then_target = static_cast<std::uint32_t>(stage.default_target);
    plan.else_target = static_cast<std::uint32_t>(stage.arms.size());
    for (const Stage::SwitchArm& arm : stage.arms)
        arms.push_back(PlannedArm{arm.pattern.as_i32(), static_cast<std::uint32_t>(arm.target)});
    return plan;
}

// A Cast of one element, a Load or Store of a one-element memory, a Copy, a Branch on a value the plan can
// place, a Jump.
StagePlan plan_memory_or_control(const Stage& stage, const program::Pipeline& pipeline,
                                 const RegisterWrites& writes)
{
    const std::uint64_t register_count = pipeline.register_count;
    StagePlan plan;
    if (const auto* cast = stage.as<Stage::Cast>())
    {
        PrimitiveType from = operand_type(cast->source, pipeline, writes);
        std::optional<PlannedOperand> source = plan_operand(cast->source, from, register_count);
        plan.kernel = cast_kernel(from, cast->to.element);
        if (plan.kernel == nullptr || !source || cast->dest.index() >= register_count ||
            !fits_index(cast->dest.index()))
            return {};
        plan.action = PlannedAction::cast;
        plan.element = cast->to.element;
        plan.operand_element = from;
        plan.output = static_cast<std::uint32_t>(cast->dest.index());
        plan.operands[0] = *source;
        plan.operands[1] = *source;
        return plan;
    }
    if (const auto* load = stage.as<Stage::Load>())
    {
        plan.element = cell_element(pipeline, load->memory);
        if (plan.element == PrimitiveType::unit || load->dest.index() >= register_count ||
            !fits_index(load->dest.index()))
            return {};
        plan.action = PlannedAction::load;
        plan.memory = static_cast<std::uint32_t>(load->memory);
        plan.output = static_cast<std::uint32_t>(load->dest.index());
        return plan;
    }
    if (const auto* store = stage.as<Stage::Store>())
    {
        plan.element = cell_element(pipeline, store->memory);
        std::optional<PlannedOperand> value = plan.element == PrimitiveType::unit
                                                  ? std::nullopt
                                                  : plan_operand(store->value, plan.element, register_count);
        if (!value)
            return {};
        plan.action = PlannedAction::store;
        plan.memory = static_cast<std::uint32_t>(store->memory);
        plan.operands[0] = *value;
        return plan;
    }
    if (const auto* emit = stage.as<Stage::EmitEvent>())
    {
        // Its code as one I32, its payload (if any) as one element of the type the operand is written
        // with; `width` 1 says there is a payload.
        std::optional<PlannedOperand> code = plan_operand(emit->frame, PrimitiveType::i32, register_count);
        if (!code)
            return {};
        plan.operands[0] = *code;
        if (emit->payload)
        {
            plan.element = operand_type(*emit->payload, pipeline, writes);
            std::optional<PlannedOperand> payload =
                plan.element == PrimitiveType::unit
                    ? std::nullopt
                    : plan_operand(*emit->payload, plan.element, register_count);
            if (!payload)
                return {};
            plan.operands[1] = *payload;
            plan.width = 1;
        }
        plan.action = PlannedAction::emit;
        return plan;
    }
    if (const auto* reduce = stage.as<Stage::ReduceAt>())
    {
        // Its source as one element or one channel of the type it is written with, its index as one I32; the
        // fallback is the interpreter's, in a frame of no frames.
        plan.element = operand_type(reduce->source, pipeline, writes);
        std::optional<PlannedOperand> source =
            plan.element == PrimitiveType::unit
                ? std::nullopt
                : plan_operand(reduce->source, plan.element, register_count, 1);
        std::optional<PlannedOperand> index = plan_operand(reduce->index, PrimitiveType::i32, register_count);
        if (!source || !index || data_type::element_size(plan.element) > sizeof(std::uint64_t) ||
            reduce->dest.index() >= register_count || !fits_index(reduce->dest.index()))
            return {};
        plan.action = PlannedAction::reduce_at;
        plan.width = 1;
        plan.operands[0] = *source;
        plan.operands[1] = *index;
        plan.output = static_cast<std::uint32_t>(reduce->dest.index());
        return plan;
    }
    if (const auto* branch = stage.as<Stage::Branch>())
    {
        std::optional<PlannedOperand> condition =
            plan_operand(branch->condition, PrimitiveType::bool_, register_count);
        if (!condition || !fits_index(branch->then_target) || !fits_index(branch->else_target))
            return {};
        plan.action = PlannedAction::branch;
        plan.element = PrimitiveType::bool_;
        plan.operands[0] = *condition;
        plan.then_target = static_cast<std::uint32_t>(branch->then_target);
        plan.else_target = static_cast<std::uint32_t>(branch->else_target);
        return plan;
    }
    if (const auto* copy = stage.as<Stage::Copy>())
    {
        // A register's or an input's view, whatever it is, the segment length, or a constant of one
        // element or a splat of one value, which the plan holds; `width` tells a splat's channels.
        const auto* constant = copy->source.as<StageOperand::Constant>();
        const auto* splat = copy->source.as<StageOperand::SplatConstant>();
        if (constant != nullptr)
            plan.element = constant->values.element_type();
        else if (splat != nullptr)
        {
            plan.element = splat->value.element_type();
            plan.width = splat->channels;
        }
        else if (copy->source.as<StageOperand::SegmentLength>() != nullptr)
            plan.element = PrimitiveType::i32;
        else if (copy->source.as<StageOperand::Register>() == nullptr &&
                 copy->source.as<StageOperand::PipelineInput>() == nullptr)
            return {};
        std::optional<PlannedOperand> source =
            plan_operand(copy->source, plan.element, register_count, plan.width);
        if (!source || (constant != nullptr && plan.element == PrimitiveType::unit) ||
            copy->dest.index() >= register_count || !fits_index(copy->dest.index()))
            return {};
        plan.action = PlannedAction::copy;
        plan.operands[0] = *source;
        plan.output = static_cast<std::uint32_t>(copy->dest.index());
        return plan;
    }
    if (const auto* jump = stage.as<Stage::Jump>(); jump != nullptr && fits_index(jump->target))
    {
        plan.action = PlannedAction::jump;
        plan.then_target = static_cast<std::uint32_t>(jump->target);
        return plan;
    }
    return {};
}

// A stateless stage of one output of a number type, uniform of one channel or a stream of any width, of two
// inputs whose kind has a direct kernel for that type; or a uniform one-channel Bool output of one or two
// inputs of one type whose kind has a direct scalar kernel for it; or a uniform one-channel stage of more
// inputs whose kind folds its pair kernel over them, the inputs past the first two kept in `folded`.
StagePlan plan_stage(const Stage& stage, const program::Pipeline& pipeline, const RegisterWrites& writes,
                     std::vector<PlannedArm>& arms, std::vector<PlannedOperand>& folded)
{
    const std::uint64_t register_count = pipeline.register_count;
    if (const auto* switch_stage = stage.as<Stage::Switch>())
        return plan_switch(*switch_stage, register_count, arms);
    const auto* process = stage.as<Stage::Process>();
    if (process == nullptr)
        return plan_memory_or_control(stage, pipeline, writes);
    if (process->stateful || process->processor == nullptr || process->inputs.empty() ||
        process->outputs.size() != 1 || process->output_types.size() != 1 ||
        !fits_index(process->inputs.size()))
        return {};
    const ops::AtomType* atom = process->output_types[0].as_atom();
    if (atom == nullptr)
        return {};
    std::uint64_t output = process->outputs[0].index();
    if (output >= register_count || !fits_index(output))
        return {};
    StagePlan plan;
    plan.element = atom->element;
    plan.operand_element = atom->element;
    plan.output = static_cast<std::uint32_t>(output);
    const std::size_t inputs = process->inputs.size();
    if (atom->timing == data_type::Timing::uniform && atom->width.value_or(1) == 1)
    {
        if (atom->element == PrimitiveType::bool_)
        {
            plan.operand_element = operand_type(process->inputs[0], pipeline, writes);
            for (std::size_t i = 1; i < inputs; ++i)
                if (operand_type(process->inputs[i], pipeline, writes) != plan.operand_element)
                    return {};
        }
        plan.kernel = scalar_kernel(*process->processor, inputs, plan.operand_element, atom->element);
        if (plan.kernel == nullptr)
            return {};
        plan.action = PlannedAction::scalar;
    }
    else if (inputs == 2 && atom->timing == data_type::Timing::stream && atom->width.value_or(1) != 0)
    {
        plan.stream = stream_kernel(*process->processor, atom->element);
        if (plan.stream == nullptr)
            return {};
        plan.action = PlannedAction::stream;
        plan.width = atom->width.value_or(1);
        plan.nan_value_declines = single_nan_declines(*process->processor);
    }
    else
        return {};
    const std::uint16_t splat_width = plan.action == PlannedAction::stream ? plan.width : 0;
    std::optional<PlannedOperand> a =
        plan_operand(process->inputs[0], plan.operand_element, register_count, splat_width);
    std::optional<PlannedOperand> b = plan_operand(process->inputs[std::min<std::size_t>(inputs, 2) - 1],
                                                   plan.operand_element, register_count, splat_width);
    if (!a || !b)
        return {};
    plan.operands[0] = *a;
    plan.operands[1] = *b;
    if (inputs > 2)
    {
        std::vector<PlannedOperand> rest;
        for (std::size_t i = 2; i < inputs; ++i)
        {
            std::optional<PlannedOperand> more =
                plan_operand(process->inputs[i], plan.operand_element, register_count, splat_width);
            if (!more)
                return {};
            rest.push_back(*more);
        }
        if (!fits_index(folded.size() + rest.size()))
            return {};
        plan.memory = static_cast<std::uint32_t>(folded.size());
        plan.else_target = static_cast<std::uint32_t>(rest.size());
        folded.insert(folded.end(), rest.begin(), rest.end());
    }
    return plan;
}

// A Call's offset or length as the Call reads it, when it is a constant of one I32 element that is not
// negative; -1 otherwise.
std::int32_t segment_constant(const StageOperand& operand)
{
    const auto* constant = operand.as<StageOperand::Constant>();
    if (constant == nullptr || constant->values.element_type() != PrimitiveType::i32 ||
        constant->values.size() != 1)
        return -1;
    std::int32_t value = 0;
    std::memcpy(&value, constant->values.bytes().data(), sizeof value);
    return value < 0 ? -1 : value;
}

// Whether the stage reads register `reg` through any operand.
bool reads_register(const Stage& stage, std::uint64_t reg)
{
    for (const StageOperand* operand : stage.read_operands())
        if (std::optional<program::RegisterIndex> read = operand->read_register();
            read && read->index() == reg)
            return true;
    return false;
}

// The Calls of a straight-line pipeline (no Jump, Branch or Switch, so each stage runs once, in order) that
// may write their one stream output in place: the register's earlier value was written by a Process or Call
// stage (a buffer of the run's own, never a pipeline input), and every stage that reads the register is a
// Process, Call or Return, which copy what they read and never keep a view of it in another register. So
// when the Call runs, the buffer is reached only through the register it replaces and through this Call's
// own arguments, which its callee has read before its Return writes.
void plan_calls_in_place(const program::Pipeline& pipeline, std::vector<StagePlan>& stages)
{
    for (const Stage& stage : pipeline.stages)
        if (stage.as<Stage::Jump>() != nullptr || stage.as<Stage::Branch>() != nullptr ||
            stage.as<Stage::Switch>() != nullptr)
            return;
    for (std::size_t pc = 0; pc < pipeline.stages.size(); ++pc)
    {
        const auto* call = pipeline.stages[pc].as<Stage::Call>();
        if (call == nullptr || call->outputs.size() != 1 || call->output_types.size() != 1)
            continue;
        const ops::AtomType* atom = call->output_types[0].as_atom();
        if (atom == nullptr || atom->timing != data_type::Timing::stream)
            continue;
        std::uint64_t reg = call->outputs[0].index();
        if (reg >= pipeline.register_count)
            continue;
        const Stage* writer = nullptr;
        for (std::size_t q = 0; q < pc; ++q)
            for (const program::RegisterIndex& written : pipeline.stages[q].written_registers())
                if (written.index() == reg)
                    writer = &pipeline.stages[q];
        if (writer == nullptr ||
            (writer->as<Stage::Process>() == nullptr && writer->as<Stage::Call>() == nullptr))
            continue;
        bool copied_only = true;
        for (const Stage& reader : pipeline.stages)
            if (reader.as<Stage::Process>() == nullptr && reader.as<Stage::Call>() == nullptr &&
                reader.as<Stage::Return>() == nullptr && reads_register(reader, reg))
                copied_only = false;
        if (copied_only)
        {
            stages[pc].call_in_place = true;
            stages[pc].element = atom->element;
            stages[pc].width = atom->width.value_or(1);
        }
    }
}

// The first frame at which `left` compared with `right` (either one value, by the form) gives `want`, or `n`.
// Whole blocks of frames are compared without a way out, which the compiler turns into vector compares; the
// first block with a match is then searched frame by frame.
template <StreamForm Form, class T, class Compare>
std::size_t find_in(const T* left, const T* right, std::size_t n, bool want) noexcept
{
    const Compare compare;
    auto matches = [&](std::size_t f) noexcept
    {
        const T l = Form == StreamForm::value_run ? left[0] : left[f];
        const T r = Form == StreamForm::run_value ? right[0] : right[f];
        return compare(l, r) == want;
    };
    constexpr std::size_t block = 16;
    std::size_t f = 0;
    for (; f + block <= n; f += block)
    {
        bool any = false;
        for (std::size_t i = 0; i < block; ++i)
            any |= matches(f + i);
        if (any)
            break;
    }
    for (; f < n; ++f)
        if (matches(f))
            return f;
    return n;
}

template <class T, class Compare>
std::size_t find_compared(StreamForm form, const void* a, const void* b, std::size_t n, bool want) noexcept
{
    const T* left = static_cast<const T*>(a);
    const T* right = static_cast<const T*>(b);
    if (form == StreamForm::run_value)
        return find_in<StreamForm::run_value, T, Compare>(left, right, n, want);
    if (form == StreamForm::value_run)
        return find_in<StreamForm::value_run, T, Compare>(left, right, n, want);
    return find_in<StreamForm::runs, T, Compare>(left, right, n, want);
}

template <class Compare> FindKernel find_for_element(PrimitiveType element) noexcept
{
    switch (element)
    {
    case PrimitiveType::i32:
        return find_compared<std::int32_t, Compare>;
    case PrimitiveType::i64:
        return find_compared<std::int64_t, Compare>;
    case PrimitiveType::f32:
        return find_compared<float, Compare>;
    case PrimitiveType::f64:
        return find_compared<double, Compare>;
    default:
        return nullptr;
    }
}

// The search of a comparison kind (Equal, NotEqual and the four orderings, as their kernels compare two
// inputs: IEEE on floats) over one of its number types, or null.
FindKernel find_kernel(const Processor& processor, PrimitiveType element) noexcept
{
    if (FindKernel wide = wide_find_kernel(processor.kind(), element))
        return wide;
    switch (processor.kind())
    {
    case 31:
        return find_for_element<std::equal_to<>>(element);
    case 32:
        return find_for_element<std::not_equal_to<>>(element);
    case 33:
        return find_for_element<std::less<>>(element);
    case 34:
        return find_for_element<std::less_equal<>>(element);
    case 35:
        return find_for_element<std::greater<>>(element);
    case 36:
        return find_for_element<std::greater_equal<>>(element);
    default:
        return nullptr;
    }
}

// Whether any stage of the pipeline but `except` reads register `reg`, or any but `writer` writes it.
bool register_used_elsewhere(const program::Pipeline& pipeline, std::uint64_t reg, std::size_t writer,
                             std::size_t except)
{
    for (std::size_t pc = 0; pc < pipeline.stages.size(); ++pc)
    {
        const Stage& stage = pipeline.stages[pc];
        if (pc != except && reads_register(stage, reg))
            return true;
        if (pc != writer)
            for (const program::RegisterIndex& written : stage.written_registers())
                if (written.index() == reg)
                    return true;
    }
    return false;
}

// The comparisons that write a one-channel Bool stream read by nothing but the FindFirst right after them,
// which seeks a constant Bool in it: such a pair is planned at the comparison as one search into the
// FindFirst's register, the stream never written. Nothing may jump to the FindFirst, which then never runs
// alone.
void plan_compare_finds(const program::Pipeline& pipeline, const RegisterWrites& writes,
                        std::vector<StagePlan>& stages)
{
    const std::uint64_t register_count = pipeline.register_count;
    std::vector<bool> targeted(pipeline.stages.size() + 1, false);
    for (const Stage& stage : pipeline.stages)
        for (std::uint64_t target : stage.targets())
            if (target < targeted.size())
                targeted[target] = true;
    for (std::size_t pc = 0; pc + 1 < pipeline.stages.size(); ++pc)
    {
        const auto* process = pipeline.stages[pc].as<Stage::Process>();
        const auto* find = pipeline.stages[pc + 1].as<Stage::FindFirst>();
        if (process == nullptr || find == nullptr || targeted[pc + 1] ||
            stages[pc].action != PlannedAction::none || process->stateful || process->processor == nullptr ||
            process->inputs.size() != 2 || process->outputs.size() != 1 || process->output_types.size() != 1)
            continue;
        const ops::AtomType* atom = process->output_types[0].as_atom();
        const auto* source = find->source.as<StageOperand::Register>();
        const auto* sought = find->comparand.as<StageOperand::Constant>();
        const std::uint64_t stream = process->outputs[0].index();
        if (atom == nullptr || atom->element != PrimitiveType::bool_ ||
            atom->timing != data_type::Timing::stream || atom->width.value_or(1) != 1 || source == nullptr ||
            source->index.index() != stream || sought == nullptr ||
            sought->values.element_type() != PrimitiveType::bool_ || sought->values.size() != 1 ||
            find->dest.index() >= register_count || !fits_index(find->dest.index()) ||
            register_used_elsewhere(pipeline, stream, pc, pc + 1))
            continue;
        const PrimitiveType element = operand_type(process->inputs[0], pipeline, writes);
        if (operand_type(process->inputs[1], pipeline, writes) != element)
            continue;
        FindKernel kernel = find_kernel(*process->processor, element);
        std::optional<PlannedOperand> a = plan_operand(process->inputs[0], element, register_count, 1);
        std::optional<PlannedOperand> b = plan_operand(process->inputs[1], element, register_count, 1);
        if (kernel == nullptr || !a || !b)
            continue;
        StagePlan plan;
        plan.action = PlannedAction::find;
        plan.find = kernel;
        plan.element = element;
        plan.operand_element = element;
        plan.width = 1;
        plan.operands[0] = *a;
        plan.operands[1] = *b;
        plan.output = static_cast<std::uint32_t>(find->dest.index());
        plan.memory = sought->values.bytes()[0] != std::byte{0} ? 1 : 0;
        stages[pc] = plan;
    }
}

// Where the run goes on from stage `target`: past every Jump of the chain that starts there to the first
// stage that is not one (or the end of the pipeline). A Jump does nothing but move on, so skipping it is
// unseen; a chain that comes back on itself is left as it is, to loop as the Jumps would.
std::uint32_t past_jumps(std::uint64_t target, const program::Pipeline& pipeline)
{
    const std::size_t count = pipeline.stages.size();
    std::uint64_t at = target;
    for (std::size_t hops = 0; at < count; ++hops)
    {
        const auto* jump = pipeline.stages[at].as<Stage::Jump>();
        if (jump == nullptr)
            break;
        if (hops == count)
            return static_cast<std::uint32_t>(target);
        at = jump->target;
    }
    return fits_index(at) ? static_cast<std::uint32_t>(at) : static_cast<std::uint32_t>(target);
}

// Per input of `pipeline` below 32, a bit set when no stage reads it.
std::uint32_t unread_inputs(const program::Pipeline& pipeline)
{
    std::uint32_t unread = UINT32_MAX;
    for (const Stage& stage : pipeline.stages)
        for (const StageOperand* operand : stage.read_operands())
        {
            const auto* input = operand->as<StageOperand::PipelineInput>();
            if (const auto* repeat = operand->as<StageOperand::StreamRepeatOf>())
                input = std::get_if<StageOperand::PipelineInput>(&repeat->source);
            if (input != nullptr && input->index < 32)
                unread &= ~(std::uint32_t{1} << input->index);
        }
    return unread;
}

// Whether `operand` of a Call is one of its arguments that reads register `reg` as it is, at a position whose
// input the callee never reads; `unread` holds the callee's unread inputs (unread_inputs).
bool unread_argument_of(const Stage::Call& call, const StageOperand* operand, std::uint64_t reg,
                        std::uint32_t unread)
{
    for (std::size_t i = 0; i < call.args.size() && i < 32; ++i)
        if (&call.args[i] == operand)
        {
            const auto* read = operand->as<StageOperand::Register>();
            return read != nullptr && read->index.index() == reg && (unread >> i & 1u) != 0;
        }
    return false;
}

// The planned stream stages whose register, written by them alone, is read by nothing but arguments of Calls
// whose callees never read them: a key or position worked out for a callee that does not use it. They are
// elided; `unread` holds every pipeline's unread inputs.
void plan_unread_arguments(const program::Program& program, const program::Pipeline& pipeline,
                           const std::vector<std::uint32_t>& unread, std::vector<StagePlan>& stages)
{
    const std::size_t registers = static_cast<std::size_t>(pipeline.register_count);
    std::vector<std::uint32_t> writes(registers, 0);
    // Read otherwise than as an argument its callee never reads.
    std::vector<bool> read(registers, false);
    for (const Stage& stage : pipeline.stages)
    {
        for (const program::RegisterIndex& written : stage.written_registers())
            if (written.index() < registers)
                ++writes[written.index()];
        const auto* call = stage.as<Stage::Call>();
        const std::uint32_t callee_unread = call != nullptr &&
                                                    call->callee.value < program.pipelines.size() &&
                                                    program.pipelines[call->callee.value]
                                                ? unread[call->callee.value]
                                                : 0;
        for (const StageOperand* operand : stage.read_operands())
            if (std::optional<program::RegisterIndex> reg = operand->read_register();
                reg && reg->index() < registers &&
                (call == nullptr || !unread_argument_of(*call, operand, reg->index(), callee_unread)))
                read[reg->index()] = true;
    }
    for (StagePlan& plan : stages)
        if (plan.action == PlannedAction::stream && plan.output < registers && writes[plan.output] == 1 &&
            !read[plan.output])
            plan.action = PlannedAction::elide;
}

// The stage a planned Copy at `at` leads to when it copies a constant Bool into the register that the Branch
// it goes on to (past Jumps) tests: that Branch's target for the constant, past Jumps; `at` itself
// otherwise. The Branch would read the value the Copy has just written, so the run may go there at once.
std::uint32_t past_settled_branch(std::size_t at, const program::Pipeline& pipeline,
                                  const std::vector<StagePlan>& stages)
{
    const auto unsettled = static_cast<std::uint32_t>(at);
    if (at >= stages.size() || stages[at].action != PlannedAction::copy)
        return unsettled;
    const auto* copy = pipeline.stages[at].as<Stage::Copy>();
    const auto* constant = copy == nullptr ? nullptr : copy->source.as<StageOperand::Constant>();
    if (constant == nullptr || constant->values.element_type() != PrimitiveType::bool_ ||
        constant->values.size() != 1)
        return unsettled;
    const std::uint32_t next = past_jumps(at + 1, pipeline);
    const auto* branch = next < pipeline.stages.size() ? pipeline.stages[next].as<Stage::Branch>() : nullptr;
    const auto* condition = branch == nullptr ? nullptr : branch->condition.as<StageOperand::Register>();
    if (condition == nullptr || condition->index != copy->dest)
        return unsettled;
    const bool taken = constant->values.bytes()[0] != std::byte{0};
    const std::uint64_t target = taken ? branch->then_target : branch->else_target;
    return fits_index(target) ? past_jumps(target, pipeline) : unsettled;
}

// Whether every way into stage `at` but the pipeline's start is a Copy into register `reg` going on to it
// (past Jumps): then `reg` is always written just before the stage runs.
bool entered_after_copies_into(std::uint32_t at, std::uint64_t reg, const program::Pipeline& pipeline)
{
    if (past_jumps(0, pipeline) == at)
        return false;
    for (std::size_t pc = 0; pc < pipeline.stages.size(); ++pc)
    {
        const Stage& stage = pipeline.stages[pc];
        if (stage.as<Stage::Jump>() != nullptr)
            continue;
        bool enters = false;
        if (stage.as<Stage::Branch>() != nullptr || stage.as<Stage::Switch>() != nullptr)
        {
            for (std::uint64_t target : stage.targets())
                enters = enters || past_jumps(target, pipeline) == at;
        }
        else if (stage.as<Stage::Return>() == nullptr)
            enters = past_jumps(pc + 1, pipeline) == at;
        const auto* copy = stage.as<Stage::Copy>();
        if (enters && (copy == nullptr || copy->dest.index() != reg))
            return false;
    }
    return true;
}

// Every planned target taken past the Jumps it leads to, and each stage's step: its action, and where it goes
// on when it does not jump. A Copy of a constant Bool that the next Branch tests goes on to the Branch's
// target. When no other stage reads its register and every way into that Branch writes the register first,
// the Copy does nothing seen, and targets that lead to it go to the Branch's target too.
std::vector<PlannedStep> thread_jumps(const program::Pipeline& pipeline, std::vector<StagePlan>& stages,
                                      std::vector<PlannedArm>& arms)
{
    std::vector<std::uint32_t> readers(static_cast<std::size_t>(pipeline.register_count), 0);
    for (const Stage& stage : pipeline.stages)
        for (const StageOperand* operand : stage.read_operands())
            if (std::optional<program::RegisterIndex> reg = operand->read_register();
                reg && reg->index() < readers.size())
                ++readers[reg->index()];
    // Where a target leads: past Jumps, then past a Copy read by nothing but the Branch it settles.
    auto lead = [&](std::uint64_t target)
    {
        const std::uint32_t at = past_jumps(target, pipeline);
        const std::uint32_t settled = past_settled_branch(at, pipeline, stages);
        if (settled == at)
            return at;
        const std::uint64_t reg = pipeline.stages[at].as<Stage::Copy>()->dest.index();
        if (readers[reg] != 1 || !entered_after_copies_into(past_jumps(at + 1, pipeline), reg, pipeline))
            return at;
        return settled;
    };
    std::vector<PlannedStep> steps(stages.size());
    for (std::size_t pc = 0; pc < stages.size(); ++pc)
    {
        StagePlan& plan = stages[pc];
        switch (plan.action)
        {
        case PlannedAction::branch:
            plan.then_target = lead(plan.then_target);
            plan.else_target = lead(plan.else_target);
            break;
        case PlannedAction::switch_:
            plan.then_target = lead(plan.then_target);
            for (std::size_t arm = plan.memory; arm < plan.memory + plan.else_target; ++arm)
                arms[arm].target = lead(arms[arm].target);
            break;
        case PlannedAction::jump:
            plan.then_target = lead(plan.then_target);
            break;
        default:
            break;
        }
        // A search goes on past the FindFirst it stands for.
        const std::size_t after = plan.action == PlannedAction::find ? pc + 2 : pc + 1;
        const std::uint32_t settled = past_settled_branch(pc, pipeline, stages);
        steps[pc] = PlannedStep{settled != pc ? settled : lead(after), plan.action,
                                static_cast<std::uint8_t>(pipeline.stages[pc].kind.index())};
    }
    return steps;
}

// A scalar stage writing the Bool that the planned Branch it goes on to tests on that register takes the
// Branch's jump in its own step. It still holds the Bool in its register, which later stages may read, and
// the Branch keeps its plan for every other way into it.
void join_tested_scalars(const std::vector<StagePlan>& stages, std::vector<PlannedStep>& steps)
{
    for (std::size_t pc = 0; pc < steps.size(); ++pc)
    {
        const StagePlan& plan = stages[pc];
        const std::uint32_t at = steps[pc].next;
        if (steps[pc].action != PlannedAction::scalar || plan.element != PrimitiveType::bool_ ||
            at >= stages.size())
            continue;
        const StagePlan& test = stages[at];
        if (test.action == PlannedAction::branch && test.operands[0].source == PlannedOperand::Source::reg &&
            test.operands[0].index == plan.output)
            steps[pc].action = PlannedAction::tested_scalar;
    }
}

// Whether planned stream stage `next` may follow stage `at` in a chain: the run goes from one to the other,
// nothing else leads to `next`, both read and write elements of one type and width, and `next` reads the
// register `at` writes through exactly one of its operands, a register that no other stage reads or writes.
// Then the register's value is seen by `next` alone, right after `at` wrote it, so the two may run tile by
// tile without it ever being written.
bool chains_into(std::size_t at, std::size_t next, const program::Pipeline& pipeline,
                 const std::vector<StagePlan>& stages, const std::vector<PlannedStep>& steps,
                 const std::vector<bool>& targeted)
{
    const StagePlan& from = stages[at];
    const StagePlan& to = stages[next];
    if (steps[at].next != next || targeted[next] || steps[next].action != PlannedAction::stream ||
        to.element != from.element || to.width != from.width)
        return false;
    auto reads_link = [&](const PlannedOperand& operand)
    { return operand.source == PlannedOperand::Source::reg && operand.index == from.output; };
    return reads_link(to.operands[0]) != reads_link(to.operands[1]) &&
           !register_used_elsewhere(pipeline, from.output, at, next);
}

// The settled step of a link of `kind` whose running value is its left operand (or its right) and whose
// other operand is the constant `bits` of `element`; nullopt for a kind with none or a NaN constant (Add and
// Mul leave the bits of one NaN operand to the processor's kernel, Min and Max skip it).
std::optional<ChainStep> settle_step(ChainKind kind, bool running_left, std::uint64_t bits,
                                     PrimitiveType element)
{
    bool nan = false;
    bool zero = false;
    if (element == PrimitiveType::f32)
    {
        float c;
        std::memcpy(&c, &bits, sizeof c);
        nan = c != c;
        zero = c == 0.0f;
    }
    else if (element == PrimitiveType::f64)
    {
        double c;
        std::memcpy(&c, &bits, sizeof c);
        nan = c != c;
        zero = c == 0.0;
    }
    else
        return std::nullopt;
    if (nan)
        return std::nullopt;
    // Against a constant that is not a zero, Min and Max with the running value first give the bits of
    // the running value second (only equal zeros of two signs tell the two apart), in one instruction.
    const bool first = !running_left && zero;
    switch (kind)
    {
    case ChainKind::none:
        return std::nullopt;
    case ChainKind::add:
        return ChainStep{bits, ChainOp::add};
    case ChainKind::mul:
        return ChainStep{bits, ChainOp::mul};
    case ChainKind::sub:
        return ChainStep{bits, running_left ? ChainOp::sub : ChainOp::sub_from};
    case ChainKind::div:
        return ChainStep{bits, running_left ? ChainOp::div : ChainOp::div_into};
    case ChainKind::min:
        return ChainStep{bits, first ? ChainOp::min_first : ChainOp::min};
    case ChainKind::max:
        return ChainStep{bits, first ? ChainOp::max_first : ChainOp::max};
    }
    return std::nullopt;
}

// A chain of `count` stages from `pc` settled, when each stage after the first combines the running value
// with a constant it settles (settle_step) and the processor has the element's chain loop: its steps
// appended to `chain_steps`, the first stage's among them when it too combines one run with a constant.
std::optional<SettledChain> settle_chain(const program::Pipeline& pipeline,
                                         const std::vector<StagePlan>& stages, std::size_t pc,
                                         std::size_t count, std::vector<ChainStep>& chain_steps)
{
    SettledChain chain;
    chain.kernel = chain_kernel(stages[pc].element);
    if (chain.kernel == nullptr || !fits_index(chain_steps.size() + count))
        return std::nullopt;
    std::vector<ChainStep> settled;
    for (std::size_t i = 0; i < count; ++i)
    {
        const StagePlan& plan = stages[pc + i];
        const auto* process = pipeline.stages[pc + i].as<Stage::Process>();
        const ChainKind kind = process != nullptr ? chain_kind(*process->processor) : ChainKind::none;
        const bool constant0 = plan.operands[0].source == PlannedOperand::Source::constant;
        const bool constant1 = plan.operands[1].source == PlannedOperand::Source::constant;
        std::size_t running;
        if (i == 0)
        {
            // A first stage of two runs, or one that settles no step, runs its own kernel.
            if (constant0 == constant1)
                continue;
            running = constant0 ? 1 : 0;
        }
        else
            running = plan.operands[0].source == PlannedOperand::Source::reg &&
                              plan.operands[0].index == stages[pc + i - 1].output
                          ? 0
                          : 1;
        const PlannedOperand& other = plan.operands[1 - running];
        std::optional<ChainStep> step;
        if (other.source == PlannedOperand::Source::constant)
            step = settle_step(kind, running == 0, other.bits, plan.element);
        if (!step)
        {
            if (i == 0)
                continue;
            return std::nullopt;
        }
        if (i == 0)
            chain.run_operand = static_cast<std::uint8_t>(running);
        settled.push_back(*step);
    }
    chain.first_step = static_cast<std::uint32_t>(chain_steps.size());
    chain.steps = static_cast<std::uint16_t>(settled.size());
    chain_steps.insert(chain_steps.end(), settled.begin(), settled.end());
    return chain;
}

// Runs of planned stream stages, each after the first reading the register of the one before it and nothing
// else reading it (chains_into): the first one's step becomes a chain, which goes on past the last stage and
// runs them all over the block a tile at a time, so that a tile's values pass from stage to stage in the
// cache and the stages between leave no buffer behind; a chain whose links all take a constant is settled
// (settle_chain), its loop running every step in registers. The other stages keep their steps and plans,
// which the run takes one by one when the chain's operands are not what the plan expects.
void plan_stream_chains(const program::Pipeline& pipeline, std::vector<StagePlan>& stages,
                        std::vector<PlannedStep>& steps, std::vector<SettledChain>& chains,
                        std::vector<ChainStep>& chain_steps)
{
    std::vector<bool> targeted(pipeline.stages.size() + 1, false);
    for (const Stage& stage : pipeline.stages)
        for (std::uint64_t target : stage.targets())
            if (target < targeted.size())
                targeted[target] = true;
    for (std::size_t pc = 0; pc < steps.size();)
    {
        std::size_t count = 1;
        if (steps[pc].action == PlannedAction::stream)
            while (pc + count < steps.size() && count < max_chain_stages &&
                   chains_into(pc + count - 1, pc + count, pipeline, stages, steps, targeted))
                ++count;
        if (count > 1)
        {
            stages[pc].memory = static_cast<std::uint32_t>(count);
            stages[pc].then_target = no_settled_chain;
            if (fits_index(chains.size() + 1))
                if (std::optional<SettledChain> settled =
                        settle_chain(pipeline, stages, pc, count, chain_steps))
                {
                    stages[pc].then_target = static_cast<std::uint32_t>(chains.size());
                    chains.push_back(*settled);
                }
            steps[pc].action = PlannedAction::chain;
            steps[pc].next = steps[pc + count - 1].next;
        }
        pc += count;
    }
}

// The word of a register or pipeline input operand, or nullopt for any other operand.
std::optional<std::uint32_t> operand_word(const StageOperand& operand)
{
    if (const auto* reg = operand.as<StageOperand::Register>())
        return reg->index.index() < input_word ? std::optional(static_cast<std::uint32_t>(reg->index.index()))
                                               : std::nullopt;
    if (const auto* read = operand.as<StageOperand::PipelineInput>())
        return read->index < input_word ? std::optional(input_word | static_cast<std::uint32_t>(read->index))
                                        : std::nullopt;
    return std::nullopt;
}

// The records of the pipeline's Calls, Processes and Returns that can have one, named by their steps.
void add_records(const program::Pipeline& pipeline, const std::vector<std::uint32_t>& direct,
                 std::vector<PlannedStep>& steps, std::vector<InterpretedStage>& records,
                 std::vector<std::uint32_t>& words)
{
    for (std::size_t pc = 0; pc < steps.size() && records.size() < no_record; ++pc)
    {
        const Stage& stage = pipeline.stages[pc];
        InterpretedStage record;
        std::span<const StageOperand> operands;
        std::span<const program::RegisterIndex> outputs;
        if (const auto* call = stage.as<Stage::Call>())
        {
            if (call->outputs.size() != call->output_types.size() || !fits_index(call->callee.value) ||
                !fits_index(call->call_state_slot))
                continue;
            operands = call->args;
            outputs = call->outputs;
            record.output_types = call->output_types.data();
            record.callee = static_cast<std::uint32_t>(call->callee.value);
            record.slot = static_cast<std::uint32_t>(call->call_state_slot);
            record.offset_is_frame_count = call->offset.as<StageOperand::SegmentLength>() != nullptr;
            record.length_is_frame_count = call->length.as<StageOperand::SegmentLength>() != nullptr;
        }
        else if (const auto* process = stage.as<Stage::Process>())
        {
            if (process->outputs.size() != process->output_types.size() || process->processor == nullptr ||
                (process->stateful && !fits_index(process->state_slot)))
                continue;
            operands = process->inputs;
            outputs = process->outputs;
            record.output_types = process->output_types.data();
            record.processor = process->processor.get();
            record.stateful = process->stateful;
            record.slot = process->stateful ? static_cast<std::uint32_t>(process->state_slot) : 0;
        }
        else if (const auto* ret = stage.as<Stage::Return>())
            operands = ret->values;
        else
            continue;
        if (operands.size() > UINT16_MAX || outputs.size() > UINT16_MAX)
            continue;
        const std::size_t first = words.size();
        bool plain = fits_index(first + operands.size() + outputs.size());
        for (std::size_t i = 0; plain && i < operands.size(); ++i)
            if (std::optional<std::uint32_t> word = operand_word(operands[i]))
                words.push_back(*word);
            else
                plain = false;
        for (std::size_t i = 0; plain && i < outputs.size(); ++i)
            if (outputs[i].index() < input_word)
                words.push_back(static_cast<std::uint32_t>(outputs[i].index()));
            else
                plain = false;
        if (!plain)
        {
            words.resize(first);
            continue;
        }
        record.words = static_cast<std::uint32_t>(first);
        record.operands = static_cast<std::uint16_t>(operands.size());
        record.outputs = static_cast<std::uint16_t>(outputs.size());
        record.direct = pc < direct.size() ? direct[pc] : 0;
        steps[pc].record = static_cast<std::uint16_t>(records.size());
        records.push_back(record);
    }
}

} // namespace

ExecutionPlan::ExecutionPlan(const program::Program& program) : program_(&program)
{
    std::vector<std::uint32_t> unread(program.pipelines.size(), 0);
    for (std::size_t p = 0; p < program.pipelines.size(); ++p)
        if (program.pipelines[p])
            unread[p] = unread_inputs(*program.pipelines[p]);
    pipelines_.resize(program.pipelines.size());
    steps_.resize(program.pipelines.size());
    direct_.resize(program.pipelines.size());
    for (std::size_t p = 0; p < program.pipelines.size(); ++p)
    {
        const std::optional<program::Pipeline>& pipeline = program.pipelines[p];
        // A pipeline whose stage indices do not fit the plan's 32 bits is left unplanned.
        if (!pipeline || !fits_index(pipeline->stages.size()))
            continue;
        std::vector<StagePlan>& stages = pipelines_[p];
        stages.reserve(pipeline->stages.size());
        const RegisterWrites writes(*pipeline);
        for (const Stage& stage : pipeline->stages)
            stages.push_back(plan_stage(stage, *pipeline, writes, arms_, folded_));
        plan_compare_finds(*pipeline, writes, stages);
        plan_unread_arguments(program, *pipeline, unread, stages);
        for (const StagePlan& stage : stages)
            planned_ += stage.action != PlannedAction::none ? 1 : 0;
        for (std::size_t pc = 0; pc < stages.size(); ++pc)
            if (const auto* call = pipeline->stages[pc].as<Stage::Call>())
            {
                stages[pc].call_offset = segment_constant(call->offset);
                stages[pc].call_length = segment_constant(call->length);
            }
        plan_calls_in_place(*pipeline, stages);
        steps_[p] = thread_jumps(*pipeline, stages, arms_);
        join_tested_scalars(stages, steps_[p]);
        plan_stream_chains(*pipeline, stages, steps_[p], chains_, chain_steps_);
        direct_[p] = find_direct_outputs(*pipeline);
        add_records(*pipeline, direct_[p], steps_[p], records_, words_);
        for (const StagePlan& stage : stages)
            planned_ += stage.call_in_place ? 1 : 0;
    }
}

bool ExecutionPlan::prepared_for(const program::Program& program) const noexcept
{
    if (&program != program_ || program.pipelines.size() != steps_.size())
        return false;
    for (std::size_t p = 0; p < steps_.size(); ++p)
    {
        const std::span<const PlannedStep> steps = steps_[p];
        if (steps.empty())
            continue; // nothing planned: the pipeline runs through the interpreter
        const std::optional<program::Pipeline>& pipeline = program.pipelines[p];
        if (!pipeline || pipeline->stages.size() != steps.size())
            return false;
        for (std::size_t pc = 0; pc < steps.size(); ++pc)
        {
            const Stage& stage = pipeline->stages[pc];
            if (steps[pc].kind != stage.kind.index())
                return false;
            if (steps[pc].record == no_record)
                continue;
            const InterpretedStage& record = records_[steps[pc].record];
            const std::uint32_t callee = record.callee;
            if (const auto* call = stage.as<Stage::Call>();
                call && (record.output_types != call->output_types.data() ||
                         record.outputs != call->outputs.size() || callee != call->callee.value))
                return false;
            if (const auto* process = stage.as<Stage::Process>();
                process &&
                (record.output_types != process->output_types.data() ||
                 record.outputs != process->outputs.size() || record.processor != process->processor.get()))
                return false;
        }
    }
    return true;
}

} // namespace tarnel::run
