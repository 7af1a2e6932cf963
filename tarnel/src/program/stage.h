#pragma once
// The records of a compiled pipeline: what a stage reads (StageOperand), the eighteen stage kinds, and the
// rows of a pipeline's stream-constant table. Built by the code generator on the compiling thread, read-only
// afterwards, also by the run machine on the audio thread.

#include "tarnel/src/data_type/element_vec.h"
#include "tarnel/src/data_type/scalar.h"
#include "tarnel/src/hir/id.h"
#include "tarnel/src/hir/origin.h"
#include "tarnel/src/hir/ty.h"
#include "tarnel/src/ops/port_type.h"
#include "tarnel/src/program/pipeline_index.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tarnel::run
{
// The run-time form of an operator, defined with the run machine; a stage only holds it.
class Processor;
} // namespace tarnel::run

namespace tarnel::program
{

using data_type::ElementVec;
using data_type::Scalar;
using hir::StateKey;
using ops::PortType;

struct RegisterIndexTag
{
    static constexpr std::string_view name = "RegisterIndex";
};
// A register of one pipeline; its debug form is "RegisterIndex(n)".
using RegisterIndex = hir::Id<RegisterIndexTag, std::uint64_t>;

class StageOperand
{
public:
    struct Constant
    {
        ElementVec values; // uniform: one element per channel
        friend bool operator==(const Constant&, const Constant&) = default;
    };
    struct StreamConstant
    {
        std::uint64_t index; // row of the pipeline's stream-constant table
        friend bool operator==(const StreamConstant&, const StreamConstant&) = default;
    };
    struct SplatConstant
    {
        Scalar value;
        std::uint16_t channels;
        friend bool operator==(const SplatConstant&, const SplatConstant&) = default;
    };
    struct EmptyEvent
    {
        PortType type;
        friend bool operator==(const EmptyEvent&, const EmptyEvent&) = default;
    };
    struct PipelineInput
    {
        std::uint64_t index;
        friend bool operator==(const PipelineInput&, const PipelineInput&) = default;
    };
    struct Register
    {
        RegisterIndex index;
        friend bool operator==(const Register&, const Register&) = default;
    };
    struct SegmentLength
    {
        friend bool operator==(const SegmentLength&, const SegmentLength&) = default;
    };
    struct Parameter
    {
        std::uint32_t index;
        friend bool operator==(const Parameter&, const Parameter&) = default;
    };
    // A uniform one-channel source seen as a stream whose every frame holds its value.
    struct StreamRepeatOf
    {
        std::variant<Register, Parameter, SegmentLength, PipelineInput> source;
        friend bool operator==(const StreamRepeatOf&, const StreamRepeatOf&) = default;
    };

    using Kind = std::variant<Constant, StreamConstant, SplatConstant, EmptyEvent, PipelineInput, Register,
                              SegmentLength, Parameter, StreamRepeatOf>;

    template <class K>
    requires std::is_constructible_v<Kind, K&&> StageOperand(K&& kind) : kind(std::forward<K>(kind)) {}

    static StageOperand reg(std::uint64_t index) { return Register{RegisterIndex(index)}; }

    template <class K> const K* as() const noexcept { return std::get_if<K>(&kind); }

    // The register read: that of a Register, or of a StreamRepeatOf over one.
    std::optional<RegisterIndex> read_register() const noexcept;
    // The parameter read: that of a Parameter, or of a StreamRepeatOf over one.
    std::optional<std::uint32_t> read_parameter() const noexcept;

    // Out of line: spelled inline, every file that copies one compiles the variant's machinery again.
    StageOperand(const StageOperand&);
    StageOperand(StageOperand&&) noexcept;
    StageOperand& operator=(const StageOperand&);
    StageOperand& operator=(StageOperand&&) noexcept;
    ~StageOperand();

    friend bool operator==(const StageOperand&, const StageOperand&);

    Kind kind;
};

// A stream constant with distinct channel values, kept once per pipeline.
struct StreamConstantEntry
{
    ElementVec values;   // one element per channel
    ElementVec repeated; // values once per frame of the maximum block size, frame-major (interleaved)
    std::uint64_t frame_count = 0;
    std::uint64_t channel_count = 0;

    friend bool operator==(const StreamConstantEntry&, const StreamConstantEntry&) = default;
};

class Stage
{
public:
    struct Copy
    {
        StageOperand source;
        RegisterIndex dest;
    };
    struct Process
    {
        bool stateful = false;
        std::uint64_t state_slot = 0; // processor state slot; meaningful only when stateful
        std::shared_ptr<const run::Processor> processor;
        std::vector<StageOperand> inputs; // in port order
        std::vector<RegisterIndex> outputs;
        std::vector<PortType> output_types; // one per output
    };
    struct Call
    {
        StageOperand offset;
        StageOperand length;
        std::vector<StageOperand> args;
        std::vector<RegisterIndex> outputs;
        std::vector<PortType> output_types;
        hir::Origin origin;
        PipelineIndex callee;
        std::uint64_t call_state_slot = 0;
    };
    struct Jump
    {
        std::uint64_t target = 0;
    };
    struct Branch
    {
        StageOperand condition;
        std::uint64_t then_target = 0;
        std::uint64_t else_target = 0;
    };
    struct SwitchArm
    {
        Scalar pattern;
        std::uint64_t target = 0;
    };
    struct Switch
    {
        StageOperand scrutinee;
        std::vector<SwitchArm> arms; // compared in order
        std::uint64_t default_target = 0;
    };
    struct Return
    {
        std::vector<StageOperand> values; // one per non-Unit output
    };
    struct ToStream
    {
        StageOperand source;
        RegisterIndex dest;
    };
    struct ReduceFirst
    {
        StageOperand source;
        StageOperand fallback;
        RegisterIndex dest;
    };
    struct ReduceLast
    {
        StageOperand source;
        StageOperand fallback;
        RegisterIndex dest;
    };
    struct ReduceAt
    {
        StageOperand source;
        StageOperand index;
        StageOperand fallback;
        RegisterIndex dest;
    };
    struct FindFirst
    {
        StageOperand source;
        StageOperand comparand;
        RegisterIndex dest;
    };
    struct Cast
    {
        StageOperand source;
        RegisterIndex dest;
        hir::Atom to; // element type and optional width, as the MIR instruction gives them
    };
    struct EmitEvent
    {
        StageOperand frame; // uniform I32
        std::optional<StageOperand> payload;
        hir::Origin origin;
    };
    struct Load
    {
        std::uint64_t memory = 0;
        RegisterIndex dest;
    };
    struct Store
    {
        StageOperand value;
        std::uint64_t memory = 0;
    };
    struct ResetState
    {
        std::uint64_t slot = 0; // call state slot
    };
    struct Splat
    {
        StageOperand source;
        RegisterIndex dest;
        std::uint16_t channels = 0;
    };

    using Kind =
        std::variant<Copy, Process, Call, Jump, Branch, Switch, Return, ToStream, ReduceFirst, ReduceLast,
                     ReduceAt, FindFirst, Cast, EmitEvent, Load, Store, ResetState, Splat>;

    template <class K>
    requires std::is_constructible_v<Kind, K&&> Stage(K&& kind) : kind(std::forward<K>(kind)) {}

    template <class K> const K* as() const noexcept { return std::get_if<K>(&kind); }
    template <class K> K* as() noexcept { return std::get_if<K>(&kind); }

    // Out of line: spelled inline, every file that copies one compiles the variant's machinery again.
    Stage(const Stage&);
    Stage(Stage&&) noexcept;
    Stage& operator=(const Stage&);
    Stage& operator=(Stage&&) noexcept;
    ~Stage();

    // "Copy", "Process", ...: the kind's name.
    std::string_view kind_name() const noexcept;

    // Compiling thread (allocates). The operands the stage reads, in checking order (a Call: its arguments,
    // then offset, then length; an EmitEvent: frame, then the payload when present). Their number is the
    // stage's operand count.
    std::vector<const StageOperand*> read_operands() const;
    // The registers the stage writes: its dest, or the output list of a Process or Call.
    std::span<const RegisterIndex> written_registers() const noexcept;
    // The stage indices a Jump, Branch or Switch names (then before else; arms in order before the default).
    std::vector<std::uint64_t> targets() const;

    Kind kind;
};

} // namespace tarnel::program
