// Per-kind walks over a stage's operands, written registers and targets, shared by the pipeline builder, the
// parameter check and the validator. Compiling thread.

#include "tarnel/src/program/stage.h"
#include "base/src/overloaded.h"
#include "base/src/rebuild_assign.h"

#include <array>

namespace tarnel::program
{
namespace
{

using base::Overloaded;

// Collects addresses, not copies, so the pointers lead into the stage's own vector and hold only
// while that vector is neither changed nor destroyed.
void append_all(std::vector<const StageOperand*>& out, const std::vector<StageOperand>& operands)
{
    for (const StageOperand& operand : operands)
        out.push_back(&operand);
}

} // namespace

std::optional<RegisterIndex> StageOperand::read_register() const noexcept
{
    if (const Register* reg = as<Register>())
        return reg->index;
    // A repeat reads whatever its source reads. One over a Parameter, SegmentLength or
    // PipelineInput falls through to the empty result.
    if (const StreamRepeatOf* repeat = as<StreamRepeatOf>())
        if (const Register* reg = std::get_if<Register>(&repeat->source))
            return reg->index;
    return std::nullopt;
}

// Mirrors read_register for parameters. An operand holds one kind and a repeat one source, so at
// most one of the two methods gives a value.
std::optional<std::uint32_t> StageOperand::read_parameter() const noexcept
{
    if (const Parameter* parameter = as<Parameter>())
        return parameter->index;
    if (const StreamRepeatOf* repeat = as<StreamRepeatOf>())
        if (const Parameter* parameter = std::get_if<Parameter>(&repeat->source))
            return parameter->index;
    return std::nullopt;
}

std::string_view Stage::kind_name() const noexcept
{
    // Looked up by variant index, so the order must follow Kind exactly: Jump is the fourth
    // alternative, index 3, and names[3] is "Jump". The array takes its length from Kind, so a
    // kind added there without a name here still compiles and leaves an empty name at the end.
    static constexpr std::array<std::string_view, std::variant_size_v<Kind>> names = {
        "Copy",   "Process",   "Call",        "Jump",       "Branch",     "Switch",
        "Return", "ToStream",  "ReduceFirst", "ReduceLast", "ReduceAt",   "FindFirst",
        "Cast",   "EmitEvent", "Load",        "Store",      "ResetState", "Splat"};
    return names[kind.index()];
}

// The pointers lead into this stage and dangle once it is destroyed or assigned to. The visitor
// has no catch-all, so a new kind does not compile until its operands are listed here.
std::vector<const StageOperand*> Stage::read_operands() const
{
    std::vector<const StageOperand*> out;
    std::visit(
        Overloaded{
            [&](const Copy& s) { out = {&s.source}; },
            [&](const Process& s) { append_all(out, s.inputs); },
            [&](const Call& s)
            {
                // The arguments come first although Call declares them last, so argument k is
                // operand k. With two arguments the offset is operand 2 and the length operand 3.
                append_all(out, s.args);
                out.push_back(&s.offset);
                out.push_back(&s.length);
            },
            [&](const Jump&) {},
            [&](const Branch& s) { out = {&s.condition}; },
            [&](const Switch& s) { out = {&s.scrutinee}; },
            [&](const Return& s) { append_all(out, s.values); },
            [&](const ToStream& s) { out = {&s.source}; },
            [&](const ReduceFirst& s) {
                out = {&s.source, &s.fallback};
            },
            [&](const ReduceLast& s) {
                out = {&s.source, &s.fallback};
            },
            [&](const ReduceAt& s) {
                out = {&s.source, &s.index, &s.fallback};
            },
            [&](const FindFirst& s) {
                out = {&s.source, &s.comparand};
            },
            [&](const Cast& s) { out = {&s.source}; },
            [&](const EmitEvent& s)
            {
                out = {&s.frame};
                // An event without a payload has one operand, not an empty second one.
                if (s.payload)
                    out.push_back(&*s.payload);
            },
            [&](const Load&) {},
            [&](const Store& s) { out = {&s.value}; },
            [&](const ResetState&) {},
            [&](const Splat& s) { out = {&s.source}; },
        },
        kind);
    return out;
}

// The span views the stage's own storage, so it must not outlive the stage or an assignment to it.
std::span<const RegisterIndex> Stage::written_registers() const noexcept
{
    return std::visit(
        Overloaded{
            [](const Process& s) { return std::span<const RegisterIndex>(s.outputs); },
            [](const Call& s) { return std::span<const RegisterIndex>(s.outputs); },
            []<class S>(const S& s)
            {
                // Kinds are told apart by whether they have a member called `dest`, which is
                // viewed as a list of one. A kind that names its destination otherwise would count
                // as writing nothing and needs its own case, as Process and Call have.
                if constexpr (requires { s.dest; })
                    return std::span<const RegisterIndex>(&s.dest, 1);
                else
                    return std::span<const RegisterIndex>();
            },
        },
        kind);
}

// Other kinds, Return among them, give an empty list. Repeated targets are kept, so a Branch has
// two entries even when both sides go to the same stage.
std::vector<std::uint64_t> Stage::targets() const
{
    std::vector<std::uint64_t> out;
    if (const Jump* jump = as<Jump>())
        out.push_back(jump->target);
    else if (const Branch* branch = as<Branch>())
        out = {branch->then_target, branch->else_target};
    else if (const Switch* switch_ = as<Switch>())
    {
        for (const SwitchArm& arm : switch_->arms)
            out.push_back(arm.target);
        // The default follows the arms: three arms give four entries, and a switch without arms
        // gives just this one.
        out.push_back(switch_->default_target);
    }
    return out;
}

StageOperand::StageOperand(const StageOperand&) = default;
StageOperand::StageOperand(StageOperand&&) noexcept = default;
StageOperand& StageOperand::operator=(const StageOperand&) = default;
StageOperand& StageOperand::operator=(StageOperand&&) noexcept = default;
StageOperand::~StageOperand() = default;
bool operator==(const StageOperand&, const StageOperand&) = default;

// Copying a Process stage copies its shared_ptr, so both stages then hold the same processor
// object.
Stage::Stage(const Stage&) = default;
Stage::Stage(Stage&&) noexcept = default;
Stage& Stage::operator=(const Stage& other)
{
    return base::rebuild_assign(*this, other);
}
Stage& Stage::operator=(Stage&& other) noexcept
{
    return base::rebuild_assign(*this, std::move(other));
}
// run::Processor may stay incomplete here, since a shared_ptr carries its deleter from the place
// where it was created.
Stage::~Stage() = default;

} // namespace tarnel::program
