#pragma once
// The state of lowering one function (the MIR function under construction, the current block, the
// environment of variable bindings, the memory map) and the block plumbing and join helpers every lowering
// step shares. One context per function, made and dropped by lower_module on the build's thread.

#include "base/src/result.h"
#include "tarnel/src/hir/lower/scratch.h"
#include "tarnel/src/hir/lower/wiring.h"
#include "tarnel/src/hir/module.h"
#include "tarnel/src/hir/typecheck/typecheck.h"
#include "tarnel/src/mir/function.h"

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarnel::hir::lower
{

using mir::BlockId;
using mir::MirMemoryId;
using mir::Operand;

// Why lower_module gave no module: a function failed its type check, or define_block refused a block.
struct LowerError
{
    struct Type
    {
        typecheck::TypeError error;
    };
    struct Block
    {
        mir::DefineBlockError error;
    };

    std::variant<Type, Block> kind;
};

// Debug form: "Type(LetCountMismatch(0, 1))", "Block(BlockReplaced { block: BlockId(2) })".
std::ostream& operator<<(std::ostream& out, const LowerError& error);

template <class T> using Lowered = base::Result<T, LowerError>;

// The block being filled: instructions are appended here until it is defined with a terminator.
struct CurrentBlock
{
    BlockId id;
    std::string name;
    std::vector<ValueId> params;
    std::vector<mir::Instruction> instructions;
};

// The expressions one walk has met, by index: a walk starts by moving to a fresh mark, so the table is
// cleared once per function rather than once per walk, and a mark costs no allocation.
class ExprMarks
{
public:
    // Starts a walk over an arena of `count` expressions.
    void start(std::size_t count);
    // Whether the expression is new to this walk; marks it.
    bool mark(std::size_t index)
    {
        if (marks_[index] == current_)
            return false;
        marks_[index] = current_;
        return true;
    }

private:
    std::vector<std::uint32_t> marks_;
    std::uint32_t current_ = 0;
};

// What a LoweringScratch keeps between functions: the storage of a context's environment and marks.
struct ScratchTables
{
    std::vector<std::optional<Binding>> environment; // empty between functions
    std::vector<mir::ValueName> variable_names;      // empty between functions
    ExprMarks walked;
};

struct LoweringContext
{
    // With `scratch`, the environment and marks are built in its storage and handed back, emptied, when the
    // context is dropped.
    LoweringContext(const HirFunction& hir, const typecheck::TypeTable& types,
                    const std::map<FunctionId, typecheck::FunctionSignature>& signatures,
                    mir::MirFunction function, ScratchTables* scratch = nullptr);
    ~LoweringContext();
    LoweringContext(const LoweringContext&) = delete;
    LoweringContext& operator=(const LoweringContext&) = delete;

    // The expression; an id outside the arena stops.
    const Expr& expr(ExprId id) const;
    // The variable; an id outside the variables stops.
    const Variable& variable(VarId id) const;
    // The variable's current binding; a variable with none stops.
    const Binding& binding(VarId id) const;
    bool is_bound(VarId id) const { return id.index() < environment.size() && environment[id.index()]; }
    // Replaces the variable's binding.
    void bind(VarId id, Binding binding);
    // The MIR memories that hold a HIR memory, one per leaf; a memory with no entry stops.
    const std::vector<MirMemoryId>& memory_ids(MemoryId id) const;

    void emit(mir::Instruction instruction) { current.instructions.push_back(std::move(instruction)); }
    ValueId new_value(mir::PortType ty) { return function.new_value(std::move(ty)); }

    mir::MirFunction function;
    CurrentBlock current;
    BlockId entry;
    const HirFunction& hir;
    const typecheck::TypeTable& types;
    const std::map<FunctionId, typecheck::FunctionSignature>& signatures;
    std::vector<std::optional<Binding>> environment; // indexed by VarId
    // Indexed by VarId: the name the variable's wires were given, once one was, so that every later wire
    // of the variable (a join's parameters) shares its text.
    std::vector<mir::ValueName> variable_names;
    std::vector<std::vector<MirMemoryId>> memories; // indexed by MemoryId
    ExprMarks walked;                               // for the walks that find assigned variables

private:
    ScratchTables* scratch_;
};

// Starts filling `id`, named uniquely after `base`, with empty parameter and instruction lists.
void switch_to_block(LoweringContext& context, BlockId id, std::string_view base);
// Defines the current block with this terminator; a refusal becomes LowerError::Block.
Lowered<void> seal_block(LoweringContext& context, mir::Terminator terminator);
Lowered<void> seal_with_jump(LoweringContext& context, BlockId target, std::vector<Operand> args);
// The block made of these parts and a Jump carrying copies of `args`.
mir::Block block_with_jump(std::string name, std::vector<ValueId> params,
                           std::vector<mir::Instruction> instructions, BlockId target,
                           std::span<const Operand> args);
// Appends a Call without a segment.
void push_call(LoweringContext& context, FunctionId callee, std::vector<Operand> args,
               std::vector<ValueId> results, const Origin& origin, std::optional<StateKey> shared_state);

// The variable's current wires as Value operands.
std::vector<Operand> variable_operands(const LoweringContext& context, VarId var);
// Gives the wire the variable's name, where the variable has one.
void name_wire(LoweringContext& context, VarId var, ValueId wire);
// Gives the wires the variable's name and annotation, where the variable has them.
void name_values(LoweringContext& context, VarId var, std::span<const ValueId> wires);

// For each variable in order, the wire slots of its type: the parameters of a join block or loop header.
std::vector<WireSlot> join_params(const LoweringContext& context, std::span<const VarId> vars);
// For each variable in order, its current wires: the arguments of an edge into a join block or header.
std::vector<Operand> join_wires(const LoweringContext& context, std::span<const VarId> vars);
// Rebinds each variable, in order, to its share of `wires` (a join block's or header's parameters).
void reseat_variables(LoweringContext& context, std::span<const VarId> vars, std::span<const ValueId> wires);

} // namespace tarnel::hir::lower
