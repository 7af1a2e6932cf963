#pragma once
// The MIR: functions as graphs of basic blocks in single-assignment form, joined by block parameters.
// Lowering builds a MirFunction, the passes rewrite it in place and the code generator reads it, all on the
// build's thread. A function owns its value table, memories and block slots; slots are emptied, never
// compacted, so a BlockId stays valid.

#include "base/src/result.h"
#include "tarnel/src/data_type/element_vec.h"
#include "tarnel/src/data_type/scalar.h"
#include "tarnel/src/hir/id.h"
#include "tarnel/src/hir/origin.h"
#include "tarnel/src/hir/param_table.h"
#include "tarnel/src/hir/ty.h"
#include "tarnel/src/ops/operator.h"
#include "tarnel/src/ops/port_type.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace tarnel::mir
{

using data_type::ElementVec;
using data_type::PrimitiveType;
using data_type::Scalar;
using data_type::Timing;
using hir::Annotation;
using hir::FunctionId;
using hir::Origin;
using hir::OriginItem;
using hir::ParamId;
using hir::StateKey;
using ops::PortType;

struct BlockIdTag
{
    static constexpr std::string_view name = "BlockId";
};
struct ValueIdTag
{
    static constexpr std::string_view name = "ValueId";
};
struct MirMemoryIdTag
{
    static constexpr std::string_view name = "MirMemoryId";
};

using BlockId = hir::Id<BlockIdTag, std::uint32_t>;
using ValueId = hir::Id<ValueIdTag, std::uint32_t>;
using MirMemoryId = hir::Id<MirMemoryIdTag, std::uint32_t>;

// An optional annotation behind one pointer: few values carry one, and the value table is a large
// function's largest table, so an inline record would make every value a quarter larger.
class BoxedAnnotation
{
public:
    BoxedAnnotation() = default;
    BoxedAnnotation(std::nullopt_t) noexcept {}
    BoxedAnnotation(const Annotation& record) : record_(std::make_unique<Annotation>(record)) {}
    BoxedAnnotation(const BoxedAnnotation& other)
        : record_(other.record_ ? std::make_unique<Annotation>(*other.record_) : nullptr)
    {
    }
    BoxedAnnotation(BoxedAnnotation&&) noexcept = default;
    BoxedAnnotation& operator=(const BoxedAnnotation& other)
    {
        if (!other.record_)
            record_.reset();
        else if (record_)
            *record_ = *other.record_;
        else
            record_ = std::make_unique<Annotation>(*other.record_);
        return *this;
    }
    BoxedAnnotation& operator=(BoxedAnnotation&&) noexcept = default;
    ~BoxedAnnotation() = default;

    bool has_value() const noexcept { return record_ != nullptr; }
    explicit operator bool() const noexcept { return has_value(); }
    const Annotation& operator*() const noexcept { return *record_; }
    const Annotation* operator->() const noexcept { return record_.get(); }
    void reset() noexcept { record_.reset(); }

    friend bool operator==(const BoxedAnnotation& a, const BoxedAnnotation& b)
    {
        return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
    }
    friend bool operator==(const BoxedAnnotation& a, const Annotation& b) { return a.has_value() && *a == b; }
    friend bool operator==(const BoxedAnnotation& a, std::nullopt_t) { return !a.has_value(); }

private:
    std::unique_ptr<Annotation> record_;
};

// A value's name, or none: where its text lies in its function's name text (MirFunction::value_name reads
// it). A large function names most of its values, often many alike, so the names are kept back to back in
// one text instead of a string per value; a name is only meaningful in the function that made it.
class ValueName
{
public:
    ValueName() = default;

    bool has_value() const noexcept { return length_ != none; }
    explicit operator bool() const noexcept { return has_value(); }

    friend bool operator==(const ValueName&, const ValueName&) = default;

private:
    friend class MirFunction;
    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    ValueName(std::size_t offset, std::size_t length) noexcept : offset_(offset), length_(length) {}

    std::size_t offset_ = 0;
    std::size_t length_ = none;
};

struct ValueInfo
{
    ValueName name; // names need not be unique
    BoxedAnnotation annotation;
    PortType ty;
};

struct MirMemory
{
    ElementVec init; // one element per channel
    std::optional<std::string> name;
    PrimitiveType element = PrimitiveType::unit;
};

// The six operand kinds.
struct Const
{
    ElementVec values;               // one element per channel
    Timing timing = Timing::uniform; // Uniform or Stream
};
struct Value
{
    ValueId id;
};
struct SegmentLength
{
};
struct SampleRate
{
    Timing timing = Timing::uniform; // Uniform or Stream
};
struct Param
{
    ParamId id;
};
struct EmptyEvent
{
    PortType ty; // event-timed
};

struct Operand
{
    using Kind = std::variant<Const, Value, SegmentLength, SampleRate, Param, EmptyEvent>;

    template <class K>
    requires std::is_constructible_v<Kind, K&&> Operand(K&& kind) : kind(std::forward<K>(kind)) {}

    static Operand value(ValueId id) { return Value{id}; }

    template <class K> const K* as() const noexcept { return std::get_if<K>(&kind); }
    // The named value of a Value operand; nothing for the other kinds.
    std::optional<ValueId> value_id() const noexcept;

    // Constants compare bit for bit (0.0 differs from -0.0; equal NaN patterns are equal).
    friend bool operator==(const Operand& a, const Operand& b);

    // Out of line: spelled inline, every file that copies one compiles the variant's machinery again.
    Operand(const Operand&);
    Operand(Operand&&) noexcept;
    Operand& operator=(const Operand&);
    Operand& operator=(Operand&&) noexcept;
    ~Operand();

    Kind kind;
};

// The part of the caller's frame a call runs over. Built only with one output init per result value.
struct CallSegment
{
    CallSegment(Operand offset, Operand length, std::vector<std::optional<Operand>> output_inits,
                std::size_t result_count);

    Operand offset; // uniform I32
    Operand length; // uniform I32
    std::vector<std::optional<Operand>> output_inits;
};

// The fourteen instruction kinds, in kind order.
struct Copy
{
    Operand src;
    ValueId dest;
};
struct Apply
{
    std::vector<Operand> operands;
    std::vector<ValueId> results; // one per operator output
    ops::Operator op;
    StateKey state_key;
};
struct Call
{
    std::optional<CallSegment> segment;
    std::vector<Operand> args;
    std::vector<ValueId> results; // one per callee output
    Origin origin;
    FunctionId callee;
    std::optional<StateKey> shared_state;
};
struct ToStream
{
    Operand src;
    ValueId dest;
};
struct Splat
{
    Operand src;
    ValueId dest;
    std::uint16_t channels = 0;
};
struct ReduceFirst
{
    Operand source;   // stream
    Operand fallback; // uniform
    ValueId dest;
};
struct ReduceLast
{
    Operand source;
    Operand fallback;
    ValueId dest;
};
struct ReduceAt
{
    Operand source;   // stream
    Operand index;    // uniform
    Operand fallback; // uniform
    ValueId dest;
};
struct FindFirst
{
    Operand source;    // stream
    Operand comparand; // uniform
    ValueId dest;
};
struct Cast
{
    Operand src;
    hir::Atom to; // element and width
    ValueId dest;
};
struct EmitEvent
{
    Operand frame;                  // uniform I32
    std::optional<Operand> payload; // uniform
    Origin origin;
};
struct Load
{
    MirMemoryId memory;
    ValueId dest;
};
struct Store
{
    Operand value;
    MirMemoryId memory;
};
struct ResetState
{
    StateKey state;
};

// An instruction kind held behind one pointer, with the value's copy and comparison. Calls and emissions
// carry an origin list of several items inline, and a call its segment: inline, they would make every
// instruction as large as the largest, though nearly all of a large function's instructions are applies and
// copies. A moved-from box holds nothing and may only be destroyed or assigned.
template <class T> class Boxed
{
public:
    Boxed(T value) : value_(std::make_unique<T>(std::move(value))) {}
    Boxed(const Boxed& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& other)
    {
        if (this != &other)
            *this = Boxed(other);
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;
    ~Boxed() = default;

    const T& operator*() const noexcept { return *value_; }
    T& operator*() noexcept { return *value_; }
    const T* operator->() const noexcept { return value_.get(); }
    T* operator->() noexcept { return value_.get(); }

private:
    std::unique_ptr<T> value_;
};

struct Instruction
{
    using Kind = std::variant<Copy, Apply, Boxed<Call>, ToStream, Splat, ReduceFirst, ReduceLast, ReduceAt,
                              FindFirst, Cast, Boxed<EmitEvent>, Load, Store, ResetState>;

    // Whether the kind is held boxed in Kind.
    template <class K>
    static constexpr bool is_boxed = std::is_same_v<K, Call> || std::is_same_v<K, EmitEvent>;

    template <class K>
    requires std::is_constructible_v<Kind, K&&> Instruction(K&& kind) : kind(std::forward<K>(kind)) {}

    // The kind's struct, or null when the instruction is of another kind.
    template <class K> const K* as() const noexcept { return const_cast<Instruction*>(this)->as<K>(); }
    template <class K> K* as() noexcept
    {
        if constexpr (is_boxed<K>)
        {
            Boxed<K>* boxed = std::get_if<Boxed<K>>(&kind);
            return boxed ? &**boxed : nullptr;
        }
        else
            return std::get_if<K>(&kind);
    }

    // std::visit over the kind's struct, boxed or not: f is called with a Copy, an Apply, a Call, ...
    template <class F> decltype(auto) visit(F&& f) const
    {
        return std::visit([&](const auto& held) -> decltype(auto) { return f(unboxed(held)); }, kind);
    }
    template <class F> decltype(auto) visit(F&& f)
    {
        return std::visit([&](auto& held) -> decltype(auto) { return f(unboxed(held)); }, kind);
    }

    // Out of line: spelled inline, every file that copies one compiles the variant's machinery again.
    Instruction(const Instruction&);
    Instruction(Instruction&&) noexcept;
    Instruction& operator=(const Instruction&);
    Instruction& operator=(Instruction&&) noexcept;
    ~Instruction();

    // The values the instruction defines, in order.
    std::vector<ValueId> defined_values() const;
    // Every operand it reads, in field order (segment bounds and present inits of a Call first).
    std::vector<const Operand*> operands() const;

    Kind kind;

private:
    template <class K> static const K& unboxed(const K& held) noexcept { return held; }
    template <class K> static K& unboxed(K& held) noexcept { return held; }
    template <class K> static const K& unboxed(const Boxed<K>& held) noexcept { return *held; }
    template <class K> static K& unboxed(Boxed<K>& held) noexcept { return *held; }
};

struct MirSwitchArm
{
    std::vector<Operand> args;
    Scalar pattern; // an I32 value
    BlockId target;
};

// The four terminator kinds.
struct Return
{
    std::vector<Operand> values; // one per function output
};
struct Jump
{
    BlockId target;
    std::vector<Operand> args;
};
struct Branch
{
    BlockId then_target;
    BlockId else_target;
    std::vector<Operand> then_args;
    std::vector<Operand> else_args;
    Operand condition; // scalar Bool
};
struct Switch
{
    BlockId default_target;
    std::vector<MirSwitchArm> arms;
    std::vector<Operand> default_args;
    Operand scrutinee; // scalar I32
};

// One outgoing edge of a terminator.
class EdgeKind
{
public:
    enum class Tag : std::uint8_t
    {
        jump,
        branch_true,
        branch_false,
        switch_arm,
        switch_default,
    };

    static constexpr EdgeKind jump() noexcept { return EdgeKind(Tag::jump, 0); }
    static constexpr EdgeKind branch_true() noexcept { return EdgeKind(Tag::branch_true, 0); }
    static constexpr EdgeKind branch_false() noexcept { return EdgeKind(Tag::branch_false, 0); }
    static constexpr EdgeKind switch_arm(std::size_t index) noexcept
    {
        return EdgeKind(Tag::switch_arm, index);
    }
    static constexpr EdgeKind switch_default() noexcept { return EdgeKind(Tag::switch_default, 0); }

    constexpr Tag tag() const noexcept { return tag_; }
    // The arm index of a SwitchArm edge; 0 for the other kinds.
    constexpr std::size_t arm_index() const noexcept { return arm_index_; }

    friend constexpr bool operator==(EdgeKind, EdgeKind) noexcept = default;

private:
    constexpr EdgeKind(Tag tag, std::size_t arm_index) noexcept : tag_(tag), arm_index_(arm_index) {}

    Tag tag_;
    std::size_t arm_index_;
};

// Debug form: "Jump", "BranchTrue", "BranchFalse", "SwitchArm(2)", "SwitchDefault".
std::ostream& operator<<(std::ostream& out, EdgeKind kind);

struct OutgoingEdge
{
    EdgeKind kind;
    BlockId target;
    std::span<const Operand> args;
};

struct Terminator
{
    using Kind = std::variant<Return, Jump, Branch, Switch>;

    template <class K>
    requires std::is_constructible_v<Kind, K&&> Terminator(K&& kind) : kind(std::forward<K>(kind)) {}

    template <class K> const K* as() const noexcept { return std::get_if<K>(&kind); }
    template <class K> K* as() noexcept { return std::get_if<K>(&kind); }

    // Out of line: spelled inline, every file that copies one compiles the variant's machinery again.
    Terminator(const Terminator&);
    Terminator(Terminator&&) noexcept;
    Terminator& operator=(const Terminator&);
    Terminator& operator=(Terminator&&) noexcept;
    ~Terminator();

    // The outgoing edges in successor order: Jump; BranchTrue, BranchFalse; arms in order, then the default.
    std::vector<OutgoingEdge> edges() const;
    // Every operand it reads: return values; edge arguments in edge order, then the condition or scrutinee.
    std::vector<const Operand*> operands() const;

    Kind kind;
};

struct Block
{
    std::vector<ValueId> params;
    std::vector<Instruction> instructions;
    std::optional<std::string> name;
    Terminator terminator;
};

// Where define_block found a value outside the value table.
struct ValuePlace
{
    enum class Site : std::uint8_t
    {
        block_param,
        instruction,
        terminator,
    };

    Site site;
    // The parameter's or instruction's index; for the terminator, the operand's index in operands() order.
    std::size_t position;

    friend bool operator==(const ValuePlace&, const ValuePlace&) = default;
};

// Why define_block refused or reported a block.
struct ValueOutOfRange
{
    ValuePlace place;
    ValueId value;

    friend bool operator==(const ValueOutOfRange&, const ValueOutOfRange&) = default;
};
struct BlockReplaced
{
    BlockId block;

    friend bool operator==(const BlockReplaced&, const BlockReplaced&) = default;
};
using DefineBlockError = std::variant<ValueOutOfRange, BlockReplaced>;

// Debug forms, e.g. "ValueOutOfRange { place: Instruction(2), value: ValueId(9) }".
std::ostream& operator<<(std::ostream& out, const DefineBlockError& error);

class MirFunction
{
public:
    MirFunction(std::string name, std::vector<PortType> outputs);

    // Appends a value with no name and no annotation.
    ValueId new_value(PortType ty);
    // Bounds-checked: an id outside the table stops.
    ValueInfo& value(ValueId id);
    const ValueInfo& value(ValueId id) const;

    // Names the value, adding the text to the function's names; the name returned may be given to more
    // values of this function (`value(id).name = name`) without adding the text again.
    ValueName name_value(ValueId id, std::string_view text);
    // The value's name, or nothing; the view is valid until the next name_value.
    std::optional<std::string_view> value_name(ValueId id) const;
    // Makes room for `bytes` more of name text, so that naming a large function's values does not copy the
    // text at every doubling.
    void reserve_names(std::size_t bytes);

    // Appends an empty slot, so that a block's id is known before its predecessors are finished.
    BlockId declare_block();
    // Checks every value the block names (parameters, each instruction's defined values then operands, the
    // terminator's operands) and stores nothing on the first one outside the table. Replacing a defined
    // slot stores the new block and reports BlockReplaced, which callers treat as a failure.
    base::Result<void, DefineBlockError> define_block(BlockId id, Block block);
    // The block in a slot; null for an empty one. An id outside the slots stops.
    const Block* block(BlockId id) const;
    Block* block(BlockId id);
    // Empties a slot; the entry block is never removed.
    void remove_block(BlockId id);

    // The base name if unused, else the first free of base_2, base_3, ...; the name is then taken.
    std::string unique_block_name(std::string_view base);

    // Appends a memory of init's element type and channel count, with no name.
    MirMemoryId new_memory(ElementVec init);
    MirMemory& memory(MirMemoryId id);
    const MirMemory& memory(MirMemoryId id) const;
    // What a Load of the memory defines: its element, width = channel count unless 1, Uniform.
    PortType memory_value_type(MirMemoryId id) const;

    // Stops unless every declared slot holds a block.
    void finish() const;

    std::vector<ValueInfo> values;
    std::vector<ValueId> inputs;
    std::vector<PortType> outputs; // never empty
    std::vector<MirMemory> memories;
    std::vector<std::optional<Block>> blocks;
    std::string name;
    BlockId entry{0};

private:
    // Every value name, back to back (ValueName).
    std::string value_names_;
    // Looked up by view, so that a request costs no allocation before a name is chosen.
    struct NameHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const noexcept
        {
            return std::hash<std::string_view>{}(name);
        }
    };
    // Whether a block name was handed out: taken as requested, or a suffix below its base's next one.
    bool is_block_name_taken(std::string_view name) const;
    // The names handed out as requested. A large function takes tens of thousands of block names, nearly all
    // suffixed after a few bases; those are known from the counters below, so only these few are stored.
    std::unordered_set<std::string, NameHash, std::equal_to<>> requested_block_names_;
    // Per requested name once taken, the suffix to try next: names are never released, so every suffix from
    // 2 up to it is taken, and a function of many same-named blocks does not test each suffix again. A
    // suffixed name has one base (the text before its last '_'), so names from two bases never meet.
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> next_block_suffix_;
};

// A function never changes once a module holds it, so modules share their functions: a build that keeps a
// function from an earlier module, and a reader that copies a module, share it instead of copying it.
struct MirModule
{
    std::map<FunctionId, std::shared_ptr<const MirFunction>>
        functions; // never null; order carries no meaning
    hir::ParamTable params;
};

} // namespace tarnel::mir
